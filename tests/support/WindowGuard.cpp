#include "support/WindowGuard.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMetaObject>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tessaly::test {

namespace {

// How long the user-interface thread has to list its windows once the limit has passed. A thread
// that does not run its event loop by then is stuck elsewhere; the list is then read from the
// watcher, which is no worse than the end that follows.
constexpr auto kListingWait = std::chrono::seconds(5);

std::string OneLine(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (text.size() > 200) text = text.left(200) + QStringLiteral("...");
    return text.toStdString();
}

[[noreturn]] void Fail(const std::string& report) {
    std::fputs(report.c_str(), stderr);
    std::fflush(stderr);
    std::fflush(stdout);
    std::_Exit(1);  // no destructors: one of them may wait on the very window left open
}

}  // namespace

std::string ShownWindows() {
    std::string out;
    if (QApplication::instance() == nullptr) return "  none (no application object)\n";
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        out += "  ";
        out += w->metaObject()->className();
        if (!w->objectName().isEmpty()) out += " \"" + w->objectName().toStdString() + "\"";
        out += " title \"" + OneLine(w->windowTitle()) + "\"";
        if (w->isModal() || w == QApplication::activeModalWidget()) out += ", modal";
        if (qobject_cast<QDialog*>(w) != nullptr) {
            // A box says what it waits for in its labels.
            for (QLabel* label : w->findChildren<QLabel*>()) {
                if (label->isVisible() && !label->text().trimmed().isEmpty())
                    out += ", text \"" + OneLine(label->text()) + "\"";
            }
        }
        out += "\n";
    }
    return out.empty() ? "  none\n" : out;
}

WindowGuard::WindowGuard() : watcher_([this] { Watch(); }) {}

WindowGuard::~WindowGuard() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    watcher_.join();
}

void WindowGuard::Arm(std::chrono::milliseconds limit, std::string what) {
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
        limit_ = limit;
        deadline_ = std::chrono::steady_clock::now() + limit;
        what_ = std::move(what);
    }
    changed_.notify_all();
}

void WindowGuard::Disarm() {
    {
        std::lock_guard lock(mutex_);
        armed_ = false;
    }
    changed_.notify_all();
}

void WindowGuard::Watch() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_) return;
        if (!armed_) {
            changed_.wait(lock);
            continue;
        }
        const auto deadline = deadline_;
        if (changed_.wait_until(lock, deadline) != std::cv_status::timeout) continue;
        if (stopping_ || !armed_ || deadline_ != deadline) continue;
        break;
    }
    char head[160];
    std::snprintf(head, sizeof head, "window guard: still running after %.1f s: ",
                  static_cast<double>(limit_.count()) / 1000.0);
    const std::string report = head + what_ + "\nwindows shown:\n";
    lock.unlock();

    // The list is made where the widgets live, by the event loop of whatever box is waiting.
    auto listed = std::make_shared<std::atomic<bool>>(false);
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr) {
        QMetaObject::invokeMethod(
            app,
            [report, listed] {
                listed->store(true);
                Fail(report + ShownWindows());
            },
            Qt::QueuedConnection);
    }
    const auto until = std::chrono::steady_clock::now() + kListingWait;
    while (!listed->load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (listed->load()) {
        std::this_thread::sleep_for(kListingWait);  // the user-interface thread is ending it
    }
    Fail(report +
         "(the user-interface thread is not running its event loop; listed from the "
         "guard's thread)\n" +
         ShownWindows());
}

}  // namespace tessaly::test
