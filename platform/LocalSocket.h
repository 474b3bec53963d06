#pragma once
// The companion programs (the picture viewer, the companion viewer) listen on local stream
// sockets in the runtime folder; a notice to one is a connection, the bytes, and a wait for the
// answer.

#include <string>
#include <string_view>

namespace tessaly {

// A connected stream socket to the local socket at `path`, or -1 when nothing listens there
// (no socket file at all is the cheap answer: asked for every file saved).
[[nodiscard]] int ConnectLocalSocket(const std::string& path);

// Sends all of `bytes` on the socket `fd`, without a SIGPIPE when the other side is gone; false
// when a send fails.
[[nodiscard]] bool SendAll(int fd, std::string_view bytes);

}  // namespace tessaly
