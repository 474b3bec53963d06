// The windows on a real desktop: an Xvfb server with the openbox window manager, started here
// and ended here, never the offscreen platform. Arguments after GoogleTest's own:
//   --screen WxHxD   the Xvfb screen (default 1280x800x24)
//   --dpi N          its resolution; 192 makes a screen of device pixel ratio 2
// QT_SCALE_FACTOR, when set, scales every window as the user's setting would.
#include <gtest/gtest.h>

#include <QScreen>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/TessalyApplication.h"
#include "support/GuardEveryTest.h"
#include "support/XSession.h"

namespace {

// The whole run's limit, within CTest's: a window left waiting for an answer ends the run with
// the test's name and the windows shown. The server and the window manager die with this
// process (XSession.h).
constexpr auto kTimeLimit = std::chrono::seconds(150);

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    tessaly::test::TXSessionOptions options;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--screen") == 0) options.screen = argv[i + 1];
        if (std::strcmp(argv[i], "--dpi") == 0) options.dpi = std::atoi(argv[i + 1]);
    }
    auto* guard = new tessaly::test::GuardEveryTest(kTimeLimit, kTimeLimit);
    ::testing::UnitTest::GetInstance()->listeners().Append(guard);  // GoogleTest owns it
    guard->ArmForSetUp("geometry tests: starting the desktop");
    int status = 1;
    tessaly::test::TXSession desktop(options);
    if (desktop.Display().empty()) {
        guard->Disarm();
        std::fprintf(stderr, "geometry tests: %s\n", desktop.Error().c_str());
        return status;
    }
    ::setenv("DISPLAY", desktop.Display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("TESSALY_PACE", "0", 1);
    tessaly::gui::TTessalyApplication app(argc, argv);
    const QScreen* screen = QApplication::primaryScreen();
    std::fprintf(stderr, "geometry tests: screen %dx%d, device pixel ratio %g\n",
                 screen->geometry().width(), screen->geometry().height(),
                 screen->devicePixelRatio());
    // A high-resolution screen that Qt took for an ordinary one would test nothing new.
    if (options.dpi >= 192 && screen->devicePixelRatio() < 2) {
        std::fprintf(stderr, "geometry tests: the screen is not of pixel ratio 2\n");
    } else {
        status = RUN_ALL_TESTS();
    }
    guard->Disarm();
    return status;
}
