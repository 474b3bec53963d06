#pragma once
// A desktop of the test's own: an Xvfb server on a display number it picks itself, with the
// openbox window manager on it, so that windows get real frames and real placement. Both
// programs end with the session (and with the test program, should it die first).

#include <sys/types.h>

#include <string>

namespace tessaly::test {

struct TXSessionOptions {
    std::string screen = "1280x800x24";  // WIDTHxHEIGHTxDEPTH
    int dpi = 96;  // also the server's Xft.dpi resource: 192 makes a screen of pixel ratio 2
};

class TXSession {
public:
    explicit TXSession(const TXSessionOptions& options);
    ~TXSession();
    TXSession(const TXSession&) = delete;
    TXSession& operator=(const TXSession&) = delete;

    // ":N" once the server and the window manager run; "" when either could not start (`Error`
    // says why).
    [[nodiscard]] const std::string& Display() const { return display_; }
    [[nodiscard]] const std::string& Error() const { return error_; }
    // Ends both programs and waits for them; safe to call more than once.
    void Stop();

private:
    pid_t xvfb_ = -1;
    pid_t openbox_ = -1;
    std::string display_;
    std::string error_;
    std::string readyFile_;
};

}  // namespace tessaly::test
