// The window guard ends a run left waiting on a box and names what was open.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <chrono>

#include "support/GuardEveryTest.h"
#include "support/WindowGuard.h"

namespace tessaly::test {
namespace {

using namespace std::chrono_literals;

TEST(WindowGuardDeathTest, EndsARunLeftWaitingOnABoxAndNamesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            WindowGuard guard;
            guard.Arm(200ms, "a box nobody answers");
            QMessageBox box(QMessageBox::Question, "Left open", "Waiting for a click",
                            QMessageBox::Ok);
            box.exec();
        },
        ::testing::ExitedWithCode(1),
        "a box nobody answers.*windows shown:.*QMessageBox.*Left open.*modal.*Waiting for a click");
}

TEST(WindowGuardDeathTest, RearmingStartsTheLimitAfresh) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            WindowGuard guard;
            guard.Arm(100s, "the first step");
            guard.Arm(200ms, "the second step");
            QMessageBox box(QMessageBox::Information, "Still open", "", QMessageBox::Ok);
            box.exec();
        },
        ::testing::ExitedWithCode(1), "after 0.2 s: the second step.*Still open");
}

// The listener's limit for a step never reaches past the end of the run's limit.
TEST(WindowGuardDeathTest, TheRunLimitCutsAStepsLimit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            GuardEveryTest every(100s, 300ms);
            every.ArmForSetUp("starting the desktop");
            QMessageBox box(QMessageBox::Warning, "Set-up box", "", QMessageBox::Ok);
            box.exec();
        },
        ::testing::ExitedWithCode(1), "after 0.3 s: starting the desktop.*Set-up box");
}

}  // namespace
}  // namespace tessaly::test
