#pragma once
// Where the program's windows open. Every dialog and tool window opens centred on the window it
// belongs to (or on the screen when there is none), frame included, and inside the screen's
// available area; the small progress dialog opens at the area's bottom-right corner.
//
// The window manager adds its frame only once a window is mapped, so a window placed by its own
// size alone ends up partly off the screen. The placement therefore reckons with the frame the
// last framed window had, and looks once more when the window manager has framed this one,
// moving it inside the area when it still is not. After that the window is the user's.

#include <QMargins>
#include <QRect>

class QApplication;
class QWidget;

namespace tessaly::gui {

enum class TPlace {
    Centred,      // over the window it belongs to, or the screen
    BottomRight,  // the available area's bottom-right corner
    Kept,         // where the window manager puts it, moved only to lie inside the area
};

// Installs the placement of every top-level window the application shows (the program's
// application object does it; a window that is the user's own, the main window, is only kept
// inside the area).
void InstallWindowPlacement(QApplication& app);

// Asks for `place` instead of centring; `over` is the window a parentless box belongs to.
void SetPlacement(QWidget& window, TPlace place, QWidget* over = nullptr);

// The available area of the screen the window is on (or the primary screen's).
[[nodiscard]] QRect AvailableArea(const QWidget& window);

// The frame of `window` as placed now: its frame geometry once the window manager framed it,
// before that its geometry grown by the frame the program's windows are known to get.
[[nodiscard]] QRect ExpectedFrame(const QWidget& window);

// Where a frame of `frameSize` goes: centred on `over` (an empty rect: on `area`) or at the
// corner, then moved inside `area`; a frame larger than the area starts at its top-left.
[[nodiscard]] QRect PlacedFrame(QSize frameSize, const QRect& over, const QRect& area,
                                TPlace place);

}  // namespace tessaly::gui
