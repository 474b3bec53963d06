#pragma once
// A time limit for a process that shows windows. A box nobody answers waits for a click for ever;
// armed, the guard ends such a run instead: when the limit passes it prints what it was guarding
// and every top-level window and dialog still shown (class, name, title, modality, a box's text)
// to standard error and ends the process with status 1, so a test or a benchmark fails with the
// culprit named rather than hanging until an outer time-out kills it without a word.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace tessaly::test {

class WindowGuard {
public:
    WindowGuard();
    ~WindowGuard();  // disarms and joins the watcher
    WindowGuard(const WindowGuard&) = delete;
    WindowGuard& operator=(const WindowGuard&) = delete;

    // Starts the limit afresh for the run named `what` (a test's name, a benchmark's step).
    void Arm(std::chrono::milliseconds limit, std::string what);
    void Disarm();

private:
    void Watch();

    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::milliseconds limit_{0};
    std::string what_;
    std::thread watcher_;
};

// The top-level windows and dialogs shown now, one a line ("none" when there are none). Called
// on the user-interface thread.
[[nodiscard]] std::string ShownWindows();

}  // namespace tessaly::test
