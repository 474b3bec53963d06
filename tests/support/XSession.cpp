#include "support/XSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace tessaly::test {
namespace {

// Starts `argv` with the display `display` (unless empty); the child is killed when the test
// program dies, so no server outlives a crashed test. `keepFd` stays open in the child as
// descriptor 3.
pid_t Spawn(const std::vector<std::string>& args, const std::string& display, int keepFd) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    if (keepFd >= 0 && keepFd != 3) {
        dup2(keepFd, 3);
        close(keepFd);
    }
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
    }
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    execvp(argv[0], argv.data());
    _exit(127);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

void EndChild(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // A server that does not end at once is killed: the test must not wait on it.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

}  // namespace

TXSession::TXSession(const TXSessionOptions& options) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        error_ = "no pipe for Xvfb";
        return;
    }
    // Xvfb picks a free display number itself and writes it to descriptor 3.
    xvfb_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", options.screen, "-dpi",
                   std::to_string(options.dpi), "-nolisten", "tcp", "-noreset"},
                  "", pipeFds[1]);
    close(pipeFds[1]);
    std::string number;
    pollfd pfd{pipeFds[0], POLLIN, 0};
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < limit) {
        if (poll(&pfd, 1, 100) <= 0) continue;
        char buf[16];
        const ssize_t n = read(pipeFds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    if (number.find('\n') == std::string::npos) {
        error_ = "Xvfb did not start (is it installed? scripts/bootstrap installs it)";
        Stop();
        return;
    }
    number.erase(number.find('\n'));
    const std::string display = ":" + number;

    // The resolution programs take from the server's resources, as a desktop sets it for a
    // high-resolution screen.
    if (options.dpi != 96) {
        const pid_t xprop =
            Spawn({"xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                   "Xft.dpi:\t" + std::to_string(options.dpi) + "\n"},
                  display, -1);
        int status = 0;
        if (xprop <= 0 || waitpid(xprop, &status, 0) != xprop || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            error_ = "xprop could not set the resolution (x11-utils)";
            Stop();
            return;
        }
    }

    // The window manager says it is ready by running its start-up command.
    char dir[] = "/tmp/tessaly-xsession-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        error_ = "no temporary folder";
        Stop();
        return;
    }
    readyFile_ = std::string(dir) + "/ready";
    openbox_ = Spawn({"openbox", "--sm-disable", "--startup", "touch " + readyFile_}, display, -1);
    const auto wmLimit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Exists(readyFile_) && std::chrono::steady_clock::now() < wmLimit) {
        if (waitpid(openbox_, nullptr, WNOHANG) == openbox_) {
            openbox_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!Exists(readyFile_)) {
        error_ = "openbox did not start (is it installed? scripts/bootstrap installs it)";
        Stop();
        return;
    }
    display_ = display;
}

TXSession::~TXSession() {
    Stop();
}

void TXSession::Stop() {
    EndChild(openbox_);
    EndChild(xvfb_);
    if (!readyFile_.empty()) {
        unlink(readyFile_.c_str());
        rmdir(readyFile_.substr(0, readyFile_.rfind('/')).c_str());
        readyFile_.clear();
    }
    display_.clear();
}

}  // namespace tessaly::test
