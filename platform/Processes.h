#pragma once
// Starting other programs and handing files, folders and addresses to the desktop.

#include <atomic>
#include <string>

namespace tessaly {

// Starts a process from a command line: blanks separate arguments, double quotes group them
// and a tripled double quote stands for a literal one. `hidden` has no meaning on this desktop:
// programs started here have no window of their own to hide. With `wait`, returns once the process
// has ended. Returns whether the process started.
bool RunProgram(const std::string& commandLine, bool hidden, bool wait);

// Asks the desktop to open a file, folder, web address or mail address with its associated
// program (xdg-open). Failures are ignored.
void OpenWithShell(const std::string& target);

// Whether `file` is a program this user may run: an executable regular file.
[[nodiscard]] bool IsRunnableProgram(const std::string& file);

// One try per run at starting a helper program (a viewer the downloads notify), so that a run
// with thousands of files neither forks it nor waits for it once per file: a start that does not
// bring the program up, or a program that is not installed, closes the gate for the rest of the
// run, and while one thread tries, the others pass by. Reset opens it again (a new run).
class TStartGate {
public:
    // Takes the try: true for one caller while the gate is open.
    [[nodiscard]] bool TryStart();
    // The program came up: a later start may be tried again (it may have ended by then).
    void Started();
    // The program is not there or did not come up: no more tries until Reset.
    void Failed();
    void Reset();

private:
    enum : int { kOpen, kTrying, kClosed };
    std::atomic<int> state_{kOpen};
};

}  // namespace tessaly
