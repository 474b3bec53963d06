/*
 * Low-level file helpers. They write a whole buffer to a descriptor, take the folder part of a
 * path, and read a whole regular file, where a missing file is not an error and every other
 * failure raises EFileError.
 */
#include "platform/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileLock.h"

namespace tessaly {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A short write drops only the bytes written and loops until the rest are out.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string FolderOf(const std::string& fileName) {
    const auto slash = fileName.rfind('/');
    // "dir/file" gives "dir", "/file" gives "/" and "file" gives "."; "a/b/" gives "a/b".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : fileName.substr(0, slash);
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    // Not blocking: a pipe in the file's place would otherwise hold the open until a writer came.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // Only a missing file or a missing folder on the path counts as "no file". Any other open
        // failure is raised.
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw EFileError("cannot open", path, errno);
    }
    struct stat st {};
    const int statError = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (statError != 0 || !S_ISREG(st.st_mode)) {
        // A failed fstat reports its own errno. Otherwise a folder reports EISDIR and any other
        // non-regular file reports EINVAL.
        const int e = statError != 0 ? statError : (S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        ::close(fd);
        throw EFileError("cannot read", path, e);
    }
    std::string out;
    // The size only reserves space. Reading goes on until end of file, so bytes added after fstat
    // are still read.
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            throw EFileError("cannot read", path, e);
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

}  // namespace tessaly
