// The GUI tests run on the offscreen platform, so they need no display.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "gui/TessalyApplication.h"
#include "support/WindowGuard.h"

namespace {

// Every test ends by itself: one that leaves a box waiting for a click fails after this long
// with the windows it left open, within the time CTest gives each test.
constexpr auto kTestLimit = std::chrono::seconds(100);

class GuardEveryTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& test) override {
        guard_.Arm(kTestLimit, std::string(test.test_suite_name()) + "." + test.name());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { guard_.Disarm(); }

private:
    tessaly::test::WindowGuard guard_;
};

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("TESSALY_PACE", "0", 1);
    // The program's own application object, so the tests run under the same last net.
    tessaly::gui::TTessalyApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new GuardEveryTest);
    return RUN_ALL_TESTS();
}
