#include "gui/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

namespace tessaly::gui {
namespace {

// What a window asked for, kept as a child object so that it goes with the window.
class TPlacementInfo : public QObject {
public:
    explicit TPlacementInfo(QWidget& window) : QObject(&window) {
        setObjectName(QString::fromLatin1(kName));
    }
    static constexpr const char* kName = "tessalyPlacement";
    TPlace place = TPlace::Centred;
    QPointer<QWidget> over;
    bool placed = false;    // placed at its first show
    bool settled = false;   // framed by the window manager and looked at once more
    QMargins settledFrame;  // the frame it was last placed with
    bool usersOwn = false;  // the user clicked or typed in it: its size and place are theirs
};

// The frame the window manager gave the last window it framed: the best guess for the next.
// Before any, a title bar of the style's height.
QMargins& KnownFrame() {
    static QMargins frame(0, QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
    return frame;
}

TPlacementInfo* InfoOf(QWidget& window, bool make) {
    auto* info = dynamic_cast<TPlacementInfo*>(window.findChild<QObject*>(
        QString::fromLatin1(TPlacementInfo::kName), Qt::FindDirectChildrenOnly));
    if (info == nullptr && make) info = new TPlacementInfo(window);
    return info;
}

bool Placeable(const QWidget& w) {
    if (!w.isWindow()) return false;
    switch (w.windowType()) {
        case Qt::Window:
        case Qt::Dialog:
        case Qt::Sheet:
        case Qt::Tool:
            return true;
        default:
            return false;  // menus, tool tips, pop-ups and the like place themselves
    }
}

// A parentless window that is no dialog is the user's own (the main window).
TPlace DefaultPlace(const QWidget& w) {
    return w.parentWidget() == nullptr && qobject_cast<const QDialog*>(&w) == nullptr &&
                   w.windowType() == Qt::Window
               ? TPlace::Kept
               : TPlace::Centred;
}

// The frame as the window system knows it now (a widget's own frame geometry may lag behind).
QMargins FrameOf(const QWidget& w) {
    const QWindow* handle = w.windowHandle();
    return handle != nullptr && w.isVisible() ? handle->frameMargins() : QMargins();
}

// Framed once the window system reports a frame. While the window is still being mapped it may
// report one computed from a position or size the window does not have yet (sides below zero, a
// bottom border with no title bar, one side hundreds of pixels wide), which is no frame. A window
// manager's frame is a title bar and borders: small sides, left and right alike, and a top at
// least as tall as any other side.
bool Framed(const QWidget& w) {
    const QMargins m = FrameOf(w);
    constexpr int kWidestBorder = 64;
    constexpr int kTallestTitle = 128;
    const int widestSide = std::max({m.left(), m.right(), m.bottom()});
    return !m.isNull() && std::min({m.left(), m.right(), m.bottom()}) >= 0 &&
           widestSide <= kWidestBorder && m.top() <= kTallestTitle && m.top() >= widestSide &&
           std::abs(m.left() - m.right()) <= kWidestBorder / 8;
}

QRect OverRect(const QWidget& window, const TPlacementInfo& info) {
    const QWidget* over = info.over;
    if (over == nullptr && window.parentWidget() != nullptr) over = window.parentWidget()->window();
    if (over == nullptr || over == &window || !over->isVisible() || over->isMinimized()) return {};
    return ExpectedFrame(*over);
}

// Places the window's frame; the window shrinks to the area when its frame would not fit.
void Place(QWidget& window, TPlacementInfo& info, const QMargins& frame) {
    const QRect area = AvailableArea(window);
    const QSize framing(frame.left() + frame.right(), frame.top() + frame.bottom());
    QSize size = window.size();
    const QSize room = area.size() - framing;
    if (size.width() > room.width() || size.height() > room.height()) {
        size = size.boundedTo(room).expandedTo(window.minimumSize());
        window.resize(size);
    }
    const QRect now(window.geometry().topLeft() - QPoint(frame.left(), frame.top()),
                    size + framing);
    const QRect target = PlacedFrame(
        now.size(), info.place == TPlace::Kept ? now : OverRect(window, info), area, info.place);
    // move() takes the frame's position, reckoned with the frame Qt knows: none before the
    // window manager framed the window. The client area goes where the frame puts it.
    const QPoint client = target.topLeft() + QPoint(frame.left(), frame.top());
    if (client != window.geometry().topLeft())
        window.move(client - (window.geometry().topLeft() - window.pos()));
}

class TPlacementFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The frame comes with the window's mapping, which is followed by a paint at the latest.
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress) {
            if (auto* w = qobject_cast<QWidget*>(watched); w != nullptr && w->window() != nullptr)
                if (TPlacementInfo* info = InfoOf(*w->window(), false)) info->usersOwn = true;
            return false;
        }
        if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize &&
            type != QEvent::Paint && type != QEvent::WindowActivate)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (w == nullptr || !Placeable(*w)) return false;
        if (type == QEvent::Show) {
            TPlacementInfo* info = InfoOf(*w, true);
            if (info->placed) return false;
            if (info->place == TPlace::Centred) info->place = DefaultPlace(*w);
            info->placed = true;
            // A window already framed once knows its frame; the others take the last one seen.
            Place(*w, *info, Framed(*w) ? FrameOf(*w) : KnownFrame());
            return false;
        }
        TPlacementInfo* info = InfoOf(*w, false);
        if (info == nullptr || !info->placed || info->usersOwn || !w->isVisible() ||
            (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0 || !Framed(*w))
            return false;
        if (!info->settled || FrameOf(*w) != info->settledFrame) {
            // The window manager framed the window: the frame now known is the next windows'
            // guess, and this window is placed once more with it (moved only when not in place).
            // A frame that changes later (a mapping that reported an early guess) places it again;
            // the user's own moves of the frame keep its sides and are left alone.
            info->settled = true;
            info->settledFrame = FrameOf(*w);
            KnownFrame() = info->settledFrame;
            Place(*w, *info, KnownFrame());
        } else if (type == QEvent::Resize) {
            // A window that grows or shrinks by itself before the user touched it stays centred
            // and inside the area.
            Place(*w, *info, FrameOf(*w));
        }
        return false;
    }
};

}  // namespace

void InstallWindowPlacement(QApplication& app) {
    app.installEventFilter(new TPlacementFilter(&app));
}

void SetPlacement(QWidget& window, TPlace place, QWidget* over) {
    TPlacementInfo* info = InfoOf(window, true);
    info->place = place;
    info->over = over;
}

QRect AvailableArea(const QWidget& window) {
    QScreen* screen = window.screen();
    if (screen == nullptr) screen = QApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

QRect ExpectedFrame(const QWidget& window) {
    return window.geometry().marginsAdded(Framed(window) ? FrameOf(window) : KnownFrame());
}

QRect PlacedFrame(QSize frameSize, const QRect& over, const QRect& area, TPlace place) {
    QRect frame(QPoint(0, 0), frameSize);
    switch (place) {
        case TPlace::BottomRight:
            frame.moveBottomRight(area.bottomRight());
            break;
        case TPlace::Centred:
            frame.moveCenter(over.isEmpty() ? area.center() : over.center());
            break;
        case TPlace::Kept:
            frame.moveTopLeft(over.topLeft());
            break;
    }
    // Inside the area; what is larger than the area shows its top-left part (title bar first).
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() - frame.width() + 1)));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height() + 1)));
    return frame;
}

}  // namespace tessaly::gui
