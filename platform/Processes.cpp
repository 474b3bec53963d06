/*
 * Starts external programs, either detached or waited for, and checks whether a file can be run.
 * Also implements TStartGate, an atomic three-state gate (open, trying, closed) that lets one
 * caller at a time try a helper start.
 */
#include "platform/Processes.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <vector>

extern char** environ;

namespace tessaly {

bool RunProgram(const std::string& commandLine, bool /*hidden*/, bool wait) {
    QStringList args = QProcess::splitCommand(QString::fromLocal8Bit(commandLine));
    if (args.isEmpty()) return false;
    if (!wait) {
        // Detached: the child is re-parented, so no zombie is left behind.
        QString program = args.takeFirst();
        return QProcess::startDetached(program, args);
    }
    // argv points into the strings held by owned, so owned must outlive posix_spawnp; argv ends
    // with the null that the call requires.
    std::vector<std::string> owned;
    owned.reserve(static_cast<std::size_t>(args.size()));
    for (const QString& a : args) owned.push_back(a.toLocal8Bit().toStdString());
    std::vector<char*> argv;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    // Waits out interrupts; the exit status is not inspected, so the result reports only that the
    // process started.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

void OpenWithShell(const std::string& target) {
    if (target.empty()) return;
    QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromLocal8Bit(target)});
}

bool IsRunnableProgram(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(file.c_str(), X_OK) == 0;
}

bool TStartGate::TryStart() {
    int open = kOpen;
    // Only the caller that swaps open to trying gets true; while the gate is trying or closed,
    // every call fails.
    return state_.compare_exchange_strong(open, kTrying);
}

void TStartGate::Started() {
    state_ = kOpen;
}

void TStartGate::Failed() {
    state_ = kClosed;
}

void TStartGate::Reset() {
    state_ = kOpen;
}

}  // namespace tessaly
