#pragma once
// What the benchmarks that start the desktop program do about the boxes it may open at its
// start, so no round waits for a click: the home is marked as started before and as checked for
// updates today (no welcome box, no update window), and a box that names the support address
// (the welcome and support box) is closed as soon as it shows. Any other window that waits is
// left to the window guard, which fails the run and names it.

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include "registry/ProgramRegistry.h"
#include "session/LoginUi.h"
#include "text/DateTime.h"

namespace bench {

inline void MarkStartsDone() {
    tessaly::MarkStartValue();
    tessaly::WriteUpdatedCheckedOn(tessaly::Now());
}

class StartBoxCloser : public QObject {
public:
    StartBoxCloser() { QApplication::instance()->installEventFilter(this); }
    ~StartBoxCloser() override { QApplication::instance()->removeEventFilter(this); }
    StartBoxCloser(const StartBoxCloser&) = delete;
    StartBoxCloser& operator=(const StartBoxCloser&) = delete;

    [[nodiscard]] int Closed() const { return closed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* box = qobject_cast<QDialog*>(watched);
        if (box == nullptr || !box->isWindow() || !NamesSupport(*box)) return false;
        ++closed_;
        QTimer::singleShot(0, box, [box] { box->reject(); });  // from the box's own loop
        return false;
    }

private:
    static bool NamesSupport(const QDialog& box) {
        for (const QLabel* label : box.findChildren<QLabel*>()) {
            if (label->text().contains(QLatin1String(tessaly::kSupportMail))) return true;
        }
        return false;
    }
    int closed_ = 0;
};

}  // namespace bench
