#pragma once
// The window guard (WindowGuard.h) over every test of a GoogleTest run that shows windows: each
// test is armed as it starts, under its own name, and a test that leaves a box waiting for a
// click fails after its limit with the windows it left open. With a run limit, no test's limit
// reaches past the end of the run's, so the whole run also ends by itself within the time its
// runner gives it, naming the test and the windows, rather than being killed without a word.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "support/WindowGuard.h"

namespace tessaly::test {

class GuardEveryTest : public ::testing::EmptyTestEventListener {
public:
    // The run limit starts now; zero means none.
    explicit GuardEveryTest(std::chrono::milliseconds testLimit,
                            std::chrono::milliseconds runLimit = std::chrono::milliseconds(0))
        : testLimit_(testLimit),
          runLimit_(runLimit),
          runEnd_(std::chrono::steady_clock::now() + runLimit) {}

    // What the run does before its tests (starting a desktop, say), under the run limit.
    void ArmForSetUp(std::string what) { guard_.Arm(Limit(), std::move(what)); }
    void Disarm() { guard_.Disarm(); }

    void OnTestStart(const ::testing::TestInfo& test) override {
        guard_.Arm(Limit(), std::string(test.test_suite_name()) + "." + test.name());
    }
    void OnTestEnd(const ::testing::TestInfo& /*test*/) override { guard_.Disarm(); }

private:
    std::chrono::milliseconds Limit() const {
        if (runLimit_.count() <= 0) return testLimit_;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            runEnd_ - std::chrono::steady_clock::now());
        // A test that starts with the run's time spent fails at once, named.
        return std::clamp(left, std::chrono::milliseconds(1), testLimit_);
    }

    std::chrono::milliseconds testLimit_;
    std::chrono::milliseconds runLimit_;
    std::chrono::steady_clock::time_point runEnd_;
    WindowGuard guard_;
};

}  // namespace tessaly::test
