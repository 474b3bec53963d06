/*
 * Sends announcements to a companion picture viewer over a local stream socket and starts the
 * viewer minimised when nothing listens there. AnnouncePreview connects first and falls back to
 * StartImageViewer under one process-wide TStartGate, so at most one caller forks and waits at a
 * time, and a failure stops further starts until ResetImageViewerStarts. It then writes an 8-byte
 * header and the ImageViewerBlock, and waits briefly for a reply or close.
 */
#include "platform/ImageViewer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/LocalSocket.h"
#include "platform/Pacing.h"
#include "platform/Processes.h"
#include "platform/SpecialFolders.h"

namespace tessaly {
namespace {

constexpr int kAnswerTimeoutMs = 2000;

// A function-local static, so every caller and thread shares one gate, built on first use.
TStartGate& ViewerStarts() {
    static TStartGate gate;
    return gate;
}

// Writes the least significant byte first, so 258 becomes 02 01 00 00.
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

void ResetImageViewerStarts() {
    ViewerStarts().Reset();
}

std::string ImageViewerSocketPath() {
    return RuntimeFolder() + "glimview.socket";
}

std::string ImageViewerBlock(const std::string& text) {
    std::string block;
    block.reserve(text.size() + 4);
    block.push_back(text == "\x03" ? '\x03' : '\x01');
    block.push_back('\x03');
    block += text;
    block.push_back('\0');
    block.push_back('\0');
    return block;
}

bool StartImageViewer(bool minimised) {
    // A listener that is already there counts as started, and the probe connection is closed at
    // once.
    int fd = ConnectLocalSocket(ImageViewerSocketPath());
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    const std::string program = ProgramFolder() + "glimview";
    if (!IsRunnableProgram(program)) {
        // Looked for once: the run's announcements do not look again.
        ViewerStarts().Failed();
        return false;
    }
    std::string command = "\"" + program + "\"";
    if (minimised) command += "  -minimize";
    return RunProgram(command, false, false);
}

void AnnouncePreview(const std::string& text) {
    int fd = ConnectLocalSocket(ImageViewerSocketPath());
    if (fd < 0) {
        // Tried in this run already, or being tried by another download: no fork, no wait.
        if (!ViewerStarts().TryStart()) return;
        if (!StartImageViewer(true)) {
            ViewerStarts().Failed();  // none installed: nothing to wait for
            return;
        }
        // One more connection try after the pause; a viewer that is still not up closes the gate
        // for the rest of the run.
        Delay(2000);
        fd = ConnectLocalSocket(ImageViewerSocketPath());
        if (fd < 0) {
            ViewerStarts().Failed();
            return;
        }
        ViewerStarts().Started();
    }
    // For "wakeup" (6 bytes) the block is 10 bytes and the frame 18: identifier 0, size 10, then
    // the block.
    std::string block = ImageViewerBlock(text);
    std::string frame;
    PutU32(frame, 0);
    PutU32(frame, static_cast<std::uint32_t>(block.size()));
    frame += block;
    if (SendAll(fd, frame)) {
        ::shutdown(fd, SHUT_WR);
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kAnswerTimeoutMs) > 0) {
            char answer[16];
            [[maybe_unused]] ssize_t n = ::recv(fd, answer, sizeof answer, 0);
        }
    }
    ::close(fd);
}

}  // namespace tessaly
