/*
 * A small always-on-top progress window. StartProgress disables whichever window is active,
 * remembers it, sets the title and shows itself. SetStatusText and SetCaptionText update it while
 * the work runs. FinishProgress re-enables the remembered window and hides. Keys pressed in the
 * window itself are swallowed.
 */
#include "gui/TfrmProgress.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/WindowPlacement.h"

namespace tessaly::gui {

// A tool window on top of the others, with a title and no buttons in it.
TfrmProgress::TfrmProgress()
    : QWidget(nullptr,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("TfrmProgress"));
    setWindowTitle(tr("Progress..."));
    lbStatus_ = new QLabel(tr("Status..."), this);
    lbStatus_->setObjectName(QStringLiteral("lbStatus"));
    lbStatus_->setMinimumWidth(260);
    lbMax_ = new QLabel(this);
    lbMax_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbStatus_);
    SetPlacement(*this, TPlace::BottomRight);
}

void TfrmProgress::StartProgress(const std::string& caption, int maximum) {
    QWidget* active = QApplication::activeWindow();
    // The progress window never disables itself; if it is already the active window, nothing is
    // remembered or disabled.
    if (active != nullptr && active != this) {
        disabled_ = active;
        active->setEnabled(false);
    }
    setWindowTitle(caption.empty() ? QStringLiteral("Copy") : QString::fromStdString(caption));
    lbMax_->setText(QStringLiteral("/ ") + QString::number(maximum));
    show();
}

void TfrmProgress::SetStatusText(const std::string& text) {
    lbStatus_->setText(QString::fromStdString(text));
}

void TfrmProgress::SetCaptionText(const std::string& text) {
    setWindowTitle(QString::fromStdString(text));
}

void TfrmProgress::FinishProgress() {
    // disabled_ is a QPointer, so a window destroyed while the progress ran reads as null here and
    // is skipped.
    if (disabled_ != nullptr) disabled_->setEnabled(true);
    disabled_ = nullptr;
    hide();
}

QString TfrmProgress::StatusText() const {
    return lbStatus_->text();
}

void TfrmProgress::keyPressEvent(QKeyEvent* event) {
    event->accept();  // swallowed: nothing here reacts to keys
}

}  // namespace tessaly::gui
