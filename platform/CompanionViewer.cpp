/*
 * Sends a file notice to the companion viewer over its local socket. When no viewer is listening,
 * the viewer program is started once, and a process-wide start gate records how that went. After
 * the request is sent, the write side is shut down and the viewer's answer is awaited.
 */
#include "platform/CompanionViewer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/LocalSocket.h"
#include "platform/Pacing.h"
#include "platform/Processes.h"
#include "platform/SpecialFolders.h"

namespace tessaly {
namespace {

constexpr const char* kProgram = "orvantaviewer";
constexpr int kStartWaitMs = 2000;

// Waits until the viewer answers or closes, or the time-out passes (real time).
void AwaitAnswer(int fd, std::chrono::milliseconds timeout) {
    // Uses a steady-clock deadline. Rounding the remainder up keeps a wait of under a millisecond
    // from ending early; 0.4 ms left becomes a 1 ms poll.
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        // An interrupted poll is retried with the time that is left.
        if (ready < 0 && errno == EINTR) continue;
        // One read of at most 64 bytes, which are discarded. A time-out or any other poll error
        // just returns.
        if (ready > 0) {
            char answer[64];
            [[maybe_unused]] const ssize_t n = ::recv(fd, answer, sizeof answer, 0);
        }
        return;
    }
}

TStartGate& CompanionStarts() {
    // One gate shared by every notice in the process, so a failed start holds until
    // ResetCompanionViewerStarts.
    static TStartGate gate;
    return gate;
}

}  // namespace

void ResetCompanionViewerStarts() {
    CompanionStarts().Reset();
}

std::string CompanionViewerSocketPath() {
    return RuntimeFolder() + kProgram + ".socket";
}

// "/a/b.txt" gives "URL\0File\0/a/b.txt\0", which is 18 bytes.
std::string CompanionRequest(const std::string& item) {
    std::string request = "URL";
    request.push_back('\0');
    request += "File";
    request.push_back('\0');
    request += item;
    request.push_back('\0');
    return request;
}

void NotifyCompanionViewer(const std::string& path, std::chrono::milliseconds answerTimeout) {
    TStartGate& gate = CompanionStarts();
    int fd = ConnectLocalSocket(CompanionViewerSocketPath());
    if (fd < 0) {
        // Tried in this run already, or being tried by another download: no fork, no wait.
        if (!gate.TryStart()) return;
        const std::string program = ProgramFolder() + kProgram;
        // A program that is not runnable is never started, and Failed means later notices skip the
        // start.
        if (!IsRunnableProgram(program) || !RunProgram("\"" + program + "\"", false, false)) {
            gate.Failed();  // none installed: nothing to wait for
            return;
        }
        PacedSleep(kStartWaitMs);
        fd = ConnectLocalSocket(CompanionViewerSocketPath());
        if (fd < 0) {
            gate.Failed();
            return;
        }
        gate.Started();
    }
    // Shutting down the write side marks the end of the request. The answer is awaited only when
    // the whole request was sent, and the descriptor is closed either way.
    if (SendAll(fd, CompanionRequest(path))) {
        ::shutdown(fd, SHUT_WR);
        AwaitAnswer(fd, answerTimeout);
    }
    ::close(fd);
}

}  // namespace tessaly
