/*
 * Thin POSIX helpers for the local-socket notices: connecting to a socket file and writing a whole
 * buffer to it.
 */
#include "platform/LocalSocket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tessaly {

int ConnectLocalSocket(const std::string& path) {
    sockaddr_un addr{};
    // sun_path needs room for the terminating NUL, which the memcpy below copies as well.
    if (path.size() >= sizeof addr.sun_path) return -1;
    if (::access(path.c_str(), F_OK) != 0) return -1;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // Partial sends advance the view; MSG_NOSIGNAL turns a closed peer into an error return
        // instead of a SIGPIPE.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace tessaly
