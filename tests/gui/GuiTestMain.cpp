// The GUI tests run on the offscreen platform, so they need no display.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "gui/TessalyApplication.h"
#include "support/GuardEveryTest.h"

namespace {

// Every test ends by itself: one that leaves a box waiting for a click fails after this long
// with the windows it left open, within the time CTest gives each test.
constexpr auto kTestLimit = std::chrono::seconds(100);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("TESSALY_PACE", "0", 1);
    // The program's own application object, so the tests run under the same last net.
    tessaly::gui::TTessalyApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new tessaly::test::GuardEveryTest(kTestLimit));
    return RUN_ALL_TESTS();
}
