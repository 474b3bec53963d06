// The windows on a real desktop: an Xvfb server with the openbox window manager, started here
// and ended here, never the offscreen platform. Arguments after GoogleTest's own:
//   --screen WxHxD   the Xvfb screen (default 1280x800x24)
//   --dpi N          its resolution; 192 makes a screen of device pixel ratio 2
// QT_SCALE_FACTOR, when set, scales every window as the user's setting would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QScreen>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "gui/GeometryWatch.h"
#include "gui/TessalyApplication.h"
#include "support/XSession.h"

namespace tessaly::test {
namespace {

// The whole run's limit; a window left waiting for an answer ends the run with its name.
constexpr auto kTimeLimit = std::chrono::seconds(150);

std::mutex watchMutex;
std::condition_variable watchWake;
std::string openNow = "nothing yet";
bool watchOver = false;

void Watch() {
    std::unique_lock<std::mutex> lock(watchMutex);
    if (watchWake.wait_for(lock, kTimeLimit, [] { return watchOver; })) return;
    std::fprintf(stderr, "geometry tests: out of time with %s open\n", openNow.c_str());
    std::fflush(stderr);
    // The server and the window manager die with this process (XSession.h).
    _exit(1);
}

}  // namespace

void NowOpen(const std::string& what) {
    const std::lock_guard<std::mutex> lock(watchMutex);
    openNow = what;
}

}  // namespace tessaly::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    tessaly::test::TXSessionOptions options;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--screen") == 0) options.screen = argv[i + 1];
        if (std::strcmp(argv[i], "--dpi") == 0) options.dpi = std::atoi(argv[i + 1]);
    }
    std::thread watch(tessaly::test::Watch);
    int status = 1;
    {
        tessaly::test::TXSession desktop(options);
        if (desktop.Display().empty()) {
            std::fprintf(stderr, "geometry tests: %s\n", desktop.Error().c_str());
        } else {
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
        }
    }
    {
        const std::lock_guard<std::mutex> lock(tessaly::test::watchMutex);
        tessaly::test::watchOver = true;
    }
    tessaly::test::watchWake.notify_all();
    watch.join();
    return status;
}
