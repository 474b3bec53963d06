/*
 * Runs one download section (messages, attachments, files or photos) in a worker and shows its
 * progress: a status box with two lines and two bars above, and a list with a row per group below.
 * One such pair is built per section, and the pair for the running section is brought forward when
 * the run starts. The caller hands over groups, options and message ranges with SetRunInputs, then
 * calls a Start…Run method, StartWorker and ShowModal, in that order. The worker's reports only
 * record into lines_ or the section's rows model, and a 50 ms timer draws what changed. Stopping
 * goes through the shared stops_ flags, and ShowFinishedState turns Stop into Ok so that the
 * window may close.
 */
#include "gui/TfrmYahooProgressXX.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/ColumnWidths.h"
#include "gui/CommandGuard.h"
#include "gui/DesktopLinks.h"
#include "gui/ProgressRowsModel.h"
#include "gui/TfrmCommonDlg.h"
#include "gui/TfrmProgress.h"
#include "harvest/site/YahooAttachmentDownload.h"
#include "platform/ImageViewer.h"
#include "platform/Pacing.h"
#include "session/MemberSession.h"
#include "settings/DownloadOptions.h"
#include "text/TextUtils.h"

namespace tessaly::gui {
namespace {

// The window's size as laid out: its least width and its starting height.
constexpr int kDesignWidth = 426;
constexpr int kDesignHeight = 344;
// Fixed heights for the Details toggle: without the list, and with it.
constexpr int kCollapsedHeight = 167;
constexpr int kExpandedHeight = 339;
// How often what the reports changed is drawn: often enough to look live, rarely enough that a
// fast run spends its time on the run.
constexpr int kRefreshMs = 50;

// Copies the list's values, in order, into 64-bit numbers for the rows model; an empty list gives
// an empty vector.
std::vector<std::int64_t> Numbers(const TIntList& list) {
    std::vector<std::int64_t> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.Get(i));
    return out;
}

// Every shown window of the program goes to the taskbar, or comes back from it.
void MinimizeApplication() {
    // Only shown windows are touched; hidden ones are left as they are.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && !w->isMinimized()) w->showMinimized();
    }
}

// The mirror of MinimizeApplication: only windows that are shown and minimised go back to normal
// size.
void RestoreApplication() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->isMinimized()) w->showNormal();
    }
}

// Turns a designed wait into the pacing clock's scaled one, in whole milliseconds; a scaled result
// of 0 becomes 1.
int Interval(int designedMs) {
    // At least a millisecond: a zero-interval timer would spin while the run winds down.
    const auto ms = PacingClock::Scaled(std::chrono::milliseconds(designedMs)).count();
    return static_cast<int>(std::max<std::int64_t>(1, ms));
}

}  // namespace

// Builds one status page and one list page for each entry in pages_, at the same index in both
// stacks and in kSections, so a section's number selects both; nothing runs until StartRun and
// StartWorker.
TfrmYahooProgressXX::TfrmYahooProgressXX(QWidget* mainWindow, TMemberSession& session)
    : QWidget(mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      session_(session),
      main_(mainWindow),
      stopping_(std::make_unique<TfrmProgress>()) {
    setObjectName(QStringLiteral("TfrmYahooProgressXX"));
    setWindowTitle(QStringLiteral("Progress..."));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    nbStatus_ = new QStackedWidget(this);
    nbStatus_->setObjectName(QStringLiteral("nbStatus"));
    nbList_ = new QStackedWidget(this);
    nbList_->setObjectName(QStringLiteral("nbList"));
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        TPage& p = pages_[i];
        auto* upper = new QWidget(nbStatus_);
        const TSectionInfo& section = kSections[i];
        upper->setObjectName(QString::fromLatin1(section.label));
        auto* upperLayout = new QVBoxLayout(upper);
        upperLayout->setContentsMargins(0, 0, 0, 0);
        p.box = new QGroupBox(QString::fromLatin1(section.statusTitle), upper);
        auto* boxLayout = new QVBoxLayout(p.box);
        p.groupLine = new QLabel(p.box);
        p.groupBar = new QProgressBar(p.box);
        p.itemLine = new QLabel(p.box);
        p.itemBar = new QProgressBar(p.box);
        for (QWidget* w :
             std::initializer_list<QWidget*>{p.groupLine, p.groupBar, p.itemLine, p.itemBar})
            boxLayout->addWidget(w);
        upperLayout->addWidget(p.box);
        nbStatus_->addWidget(upper);

        const bool fileForm = section.fileForm;
        p.model = new TProgressRowsModel(fileForm, this);
        p.list = new QTreeView(nbList_);
        p.list->setObjectName(QString::fromLatin1(section.label));
        p.list->setRootIsDecorated(false);
        p.list->setUniformRowHeights(true);
        p.list->setModel(p.model);
        p.list->setSelectionBehavior(QAbstractItemView::SelectRows);
        p.list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Only the row number is captured; ListDblClick maps it to a group of the current section,
        // whose list is the one shown.
        connect(p.list, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
            RunGuarded(this, "Open the group's folder",
                       [this, index] { ListDblClick(index.row()); });
        });
        nbList_->addWidget(p.list);
    }
    layout->addWidget(nbStatus_);
    layout->addWidget(nbList_, 1);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // A button does not become the default just because it has focus, so Enter does not press
        // it.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btToTray = button("btToTray", "To Tray");
    btPreview = button("btPreview", "Preview");
    // Starts as "Details <<", which btDetailsClick reads as the list being shown.
    btDetails = button("btDetails", "Details <<");
    buttons->addStretch(1);
    btCancellAll = button("btCancellAll", "Stop All");
    btCancel = button("btCancel", "Stop");
    layout->addLayout(buttons);
    QStyle* st = style();
    btDetails->setIcon(st->standardIcon(QStyle::SP_ArrowUp));
    btCancel->setIcon(st->standardIcon(QStyle::SP_BrowserStop));
    btCancellAll->setIcon(st->standardIcon(QStyle::SP_BrowserStop));
    connect(btCancel, &QPushButton::clicked, this,
            Guarded(this, "Stop", [this] { btCancelClick(); }));
    connect(btCancellAll, &QPushButton::clicked, this,
            Guarded(this, "Stop All", [this] { btCancellAllClick(); }));
    connect(btDetails, &QPushButton::clicked, this,
            Guarded(this, "Details", [this] { btDetailsClick(); }));
    connect(btToTray, &QPushButton::clicked, this,
            Guarded(this, "To Tray", [this] { btToTrayClick(); }));
    connect(btPreview, &QPushButton::clicked, this,
            Guarded(this, "Preview", [this] { btPreviewClick(); }));

    // Once StartWorker starts it, this draws lines_ and flushes the rows model every kRefreshMs;
    // ShowFinishedState stops it after a last draw.
    tmrRefresh_ = new QTimer(this);
    tmrRefresh_->setInterval(kRefreshMs);
    connect(tmrRefresh_, &QTimer::timeout, this, [this] { Refresh(); });
    tmrStopper_ = new QTimer(this);
    tmrStopperOnce_ = new QTimer(this);
    // Both stop checks are single-shot and re-armed by hand, at the scaled 100 ms pace.
    for (QTimer* t : {tmrStopper_, tmrStopperOnce_}) {
        t->setSingleShot(true);
        t->setInterval(Interval(100));
    }
    // Each looks again while the run goes on and its request is still unanswered.
    connect(tmrStopperOnce_, &QTimer::timeout, this, [this] {
        // Re-arms while the run is on and stopCurrent is still set; once either drops, the
        // "Stopping" window is closed and replaced.
        if (stops_.running && stops_.stopCurrent)
            tmrStopperOnce_->start();
        else
            ResetProgressDialog();
    });
    connect(tmrStopper_, &QTimer::timeout, this, [this] {
        if (stops_.running && stops_.stopAll)
            tmrStopper_->start();
        else
            ResetProgressDialog();
    });

    // btToTrayClick treats an empty function the same as a missing tray.
    trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    ctrayApps_ = new QSystemTrayIcon(this);
    ctrayApps_->setToolTip(QApplication::applicationDisplayName());
    ctrayApps_->setIcon(st->standardIcon(QStyle::SP_ArrowDown));
    connect(ctrayApps_, &QSystemTrayIcon::activated, this, [this] { ctrayAppsClick(); });
    tmrTray_ = new QTimer(this);
    tmrTray_->setInterval(100);  // the animation's pace, not a wait
    connect(tmrTray_, &QTimer::timeout, this, [this] {
        static const QStyle::StandardPixmap frames[] = {QStyle::SP_ArrowDown, QStyle::SP_ArrowLeft,
                                                        QStyle::SP_ArrowUp, QStyle::SP_ArrowRight};
        // Steps through the four arrows in turn, 0, 1, 2, 3, 0; btToTrayClick sets 0, so the first
        // tick shows the left arrow.
        trayFrame_ = (trayFrame_ + 1) % 4;
        ctrayApps_->setIcon(style()->standardIcon(frames[trayFrame_]));
    });
    // The designed width is the least: the window opens as wide as its widest list needs to
    // show every heading and the values a run usually writes whole.
    int listWidth = 0;
    for (TPage& p : pages_) listWidth = std::max(listWidth, FitColumnsToUsualValues(*p.list));
    const QMargins margins = layout->contentsMargins();
    // For example, a widest list of 500 with margins of 9 on each side opens 518 wide, while a
    // list of 300 gives 426.
    resize(std::max(kDesignWidth, listWidth + margins.left() + margins.right()), kDesignHeight);
}

// The worker is destroyed before the "Stopping" window is closed.
TfrmYahooProgressXX::~TfrmYahooProgressXX() {
    if (worker_ && started_ && !worker_->Finished()) {
        // Only when the window goes with its run still going (the program ends): the worker
        // waits for the user-interface thread at its end, so serve it until it is done.
        stops_.stopAll = true;
        while (!worker_->Finished()) QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    worker_.reset();
    // Closes whatever "Stopping" window is still up.
    stopping_->FinishProgress();
}

// Only stores the inputs. The options are kept by pointer, so that object must outlive the run.
// This must come before StartRun, which refuses to run without options.
void TfrmYahooProgressXX::SetRunInputs(const std::vector<std::string>& groups,
                                       TYahooDownloadOptions& options, const TIntList& ends,
                                       const TIntList& starts, bool debugPages) {
    groups_ = groups;
    options_ = &options;
    ends_ = ends;
    starts_ = starts;
    debugPages_ = debugPages;
}

// Indexes pages_ by the section's enum value, so the enum's order must match kSections and the
// pages the constructor built.
const TfrmYahooProgressXX::TPage& TfrmYahooProgressXX::Page() const {
    return pages_[static_cast<std::size_t>(section_)];
}

TProgressRowsModel& TfrmYahooProgressXX::Rows() const {
    return *Page().model;
}
QLabel* TfrmYahooProgressXX::GroupLine() const {
    return Page().groupLine;
}
QLabel* TfrmYahooProgressXX::ItemLine() const {
    return Page().itemLine;
}
QProgressBar* TfrmYahooProgressXX::GroupBar() const {
    return Page().groupBar;
}
QProgressBar* TfrmYahooProgressXX::ItemBar() const {
    return Page().itemBar;
}
QTreeView* TfrmYahooProgressXX::List() const {
    return Page().list;
}
QGroupBox* TfrmYahooProgressXX::GroupBox() const {
    return Page().box;
}

bool TfrmYahooProgressXX::StartMessagesRun() {
    return StartRun(TSection::Messages);
}
bool TfrmYahooProgressXX::StartAttachmentsRun() {
    return StartRun(TSection::Attachments);
}
bool TfrmYahooProgressXX::StartFilesRun() {
    return StartRun(TSection::Files);
}
bool TfrmYahooProgressXX::StartPhotosRun() {
    return StartRun(TSection::Photos);
}

bool TfrmYahooProgressXX::StartRun(TSection section) {
    // Refuses without inputs or while a worker exists; in this file the worker is released only by
    // the destructor, so a window runs one section.
    if (options_ == nullptr || worker_) return false;
    section_ = section;
    // Empties every page's rows, not just this section's.
    for (TPage& p : pages_) p.model->Reset({}, {}, {});
    if (main_) setWindowTitle(main_->windowTitle());
    const auto page = static_cast<int>(section);
    Page().box->setTitle(QString::fromLatin1(SectionInfo(section).statusTitle) +
                         QStringLiteral("  [") + QString::fromStdString(session_.UserName()) +
                         QStringLiteral("]"));
    nbStatus_->setCurrentIndex(page);
    nbList_->setCurrentIndex(page);
    // Clears the texts, positions and ranges, and marks them dirty so the first Refresh draws the
    // empty state.
    lines_ = TLines{};
    lines_.dirty = true;
    // ShowRunningState drops running and closes any "Stopping" window; running is raised again
    // below, after the rows are set.
    ShowRunningState();
    const bool ranges = SectionInfo(section).messageRanges;
    // Only sections whose kSections entry asks for message ranges get starts and ends; the others
    // get rows with groups alone.
    Page().model->Reset(groups_, ranges ? Numbers(starts_) : std::vector<std::int64_t>{},
                        ranges ? Numbers(ends_) : std::vector<std::int64_t>{});
    Refresh();
    stops_.running = true;
    stops_.stopAll = false;
    stops_.stopCurrent = false;

    TWorkerInputs inputs;
    inputs.userName = session_.UserName();
    inputs.password = session_.Password();
    inputs.groups = groups_;
    inputs.debugPages = debugPages_;
    if (ranges) {
        inputs.starts = starts_;
        inputs.ends = ends_;
    }
    // The options learn the section before the worker is built from them.
    options_->SetCurrentSection(SectionCode(section));
    // The worker is built here but not started; StartWorker starts it.
    worker_ =
        MakeSectionWorker(section, session_, *options_, *this, stops_, ui_, std::move(inputs));
    return true;
}

void TfrmYahooProgressXX::StartWorker() {
    // started_ records whether Start succeeded, and the destructor waits only for a worker that
    // started; the refresh timer runs even when Start fails.
    if (worker_) started_ = worker_->Start();
    tmrRefresh_->start();
}

void TfrmYahooProgressXX::ShowModal() {
    // A local event loop makes this call block until closeEvent emits closed; the window itself is
    // application-modal.
    QEventLoop loop;
    connect(this, &TfrmYahooProgressXX::closed, &loop, &QEventLoop::quit);
    show();
    raise();
    loop.exec();
}

void TfrmYahooProgressXX::ShowRunningState() {
    btCancel->setText(QStringLiteral("Stop"));
    btCancel->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    btCancellAll->setEnabled(true);
    btToTray->setEnabled(true);
    stops_.running = false;
    ResetProgressDialog();
}

// The last Refresh draws what the worker reported before the timer stops. Then Stop becomes Ok,
// and with running false it closes the window.
void TfrmYahooProgressXX::ShowFinishedState() {
    Refresh();
    tmrRefresh_->stop();
    btCancel->setText(QStringLiteral("Ok"));
    btCancel->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    btCancellAll->setEnabled(false);
    btToTray->setEnabled(false);
    stops_.running = false;
    // A run that ends while in the tray brings this window and the program's minimised windows
    // back.
    if (inTray_) LeaveTray();
    ResetProgressDialog();
    Q_EMIT finished();
}

// Closes the "Stopping" window and makes a fresh one, so the next stop request starts from a new
// window.
void TfrmYahooProgressXX::ResetProgressDialog() {
    stopping_->FinishProgress();
    stopping_ = std::make_unique<TfrmProgress>();
}

// The range and line setters only record into lines_ and set dirty; Refresh does the drawing.
void TfrmYahooProgressXX::SetGroupBarRange(int min, int max) {
    lines_.groupMax = max;
    lines_.groupMin = min;
    lines_.dirty = true;
}

// An empty 0..0 range, which Refresh shows as an empty bar.
void TfrmYahooProgressXX::ResetItemBar() {
    lines_.itemMin = 0;
    lines_.itemMax = 0;
    lines_.dirty = true;
}

void TfrmYahooProgressXX::SetItemBarRange(int min, int max) {
    lines_.itemMax = max;
    lines_.itemMin = min;
    lines_.dirty = true;
}

void TfrmYahooProgressXX::ShowGroupLine(const std::string& text, int position) {
    lines_.groupText = text;
    lines_.groupPos = position;
    lines_.dirty = true;
}

void TfrmYahooProgressXX::ShowItemLine(const std::string& text, int position) {
    lines_.itemText = text;
    lines_.itemPos = position;
    lines_.dirty = true;
}

void TfrmYahooProgressXX::ReportGroup(const TGroupReport& report) {
    Page().model->Apply(report);
}

void TfrmYahooProgressXX::ReportFileGroup(const TFileGroupReport& report) {
    Page().model->Apply(report);
}

void TfrmYahooProgressXX::Refresh() {
    const TPage& p = Page();
    // Lines and bars are redrawn only when something changed since the last draw.
    if (lines_.dirty) {
        lines_.dirty = false;
        p.groupLine->setText(QString::fromStdString(lines_.groupText));
        p.itemLine->setText(QString::fromStdString(lines_.itemText));
        auto set = [](QProgressBar* bar, int min, int max, int pos) {
            // An empty range (0..0) shows a busy bar in Qt; the run means an empty one.
            bar->setRange(min, std::max(min + (max == min ? 1 : 0), max));
            // Positions outside the range are pinned: with 3..10 a position of 12 shows as 10, and
            // with 0..0, drawn as 0..1, a position of 5 shows as 1, a full bar.
            bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
        };
        set(p.groupBar, lines_.groupMin, lines_.groupMax, lines_.groupPos);
        set(p.itemBar, lines_.itemMin, lines_.itemMax, lines_.itemPos);
    }
    // Pending row changes are applied here. Then the list follows the model's current row,
    // selecting it and scrolling to it only when the selection is not already there.
    p.model->Flush();
    const int current = p.model->Current();
    if (current >= 0 &&
        (!p.list->currentIndex().isValid() || p.list->currentIndex().row() != current)) {
        const QModelIndex index = p.model->index(current, 0);
        p.list->setCurrentIndex(index);
        p.list->scrollTo(index);
    }
}

// When the run is over this button reads Ok and closes the window. Otherwise, once the user
// confirms, a "Stopping" window opens and stopCurrent is raised for the worker; tmrStopperOnce_
// closes that window once the request is answered.
void TfrmYahooProgressXX::btCancelClick() {
    if (!stops_.running) {
        close();
        return;
    }
    if (!CommonMessageBox(this, "Downloading is in progress.Do you want to stop it ?",
                          TMessageKind::Information, true))
        return;
    stopping_->StartProgress("Stopping", 100);
    stopping_->SetStatusText("Trying to stop the current download...");
    stops_.stopCurrent = true;
    tmrStopperOnce_->start();
}

// Same as btCancelClick, but it raises stopAll and is watched by tmrStopper_.
void TfrmYahooProgressXX::btCancellAllClick() {
    if (!stops_.running) {
        close();
        return;
    }
    if (!CommonMessageBox(this, "Downloading is in progress. Do you want to stop it ?",
                          TMessageKind::Information, true))
        return;
    stopping_->StartProgress("Stopping", 100);
    stopping_->SetStatusText("Trying to stop all the downloads...");
    stops_.stopAll = true;
    tmrStopper_->start();
}

// While running, closing is refused with a message; otherwise closed ends ShowModal's loop.
void TfrmYahooProgressXX::closeEvent(QCloseEvent* event) {
    if (stops_.running) {
        event->ignore();
        CommonMessageBox(this, "Download is in Progress.You cannot quite now.", TMessageKind::Error,
                         false);
        return;
    }
    event->accept();
    Q_EMIT closed();
}

// The button's text holds the state. With "Details <<" the list is shown, and a click hides it and
// fixes the height at 167; with "Details >>" a click shows the list again at 339.
void TfrmYahooProgressXX::btDetailsClick() {
    const bool expanded =
        btDetails->text().compare(QStringLiteral("Details <<"), Qt::CaseInsensitive) == 0;
    nbList_->setVisible(!expanded);
    setFixedHeight(expanded ? kCollapsedHeight : kExpandedHeight);
    btDetails->setText(expanded ? QStringLiteral("Details >>") : QStringLiteral("Details <<"));
    btDetails->setIcon(style()->standardIcon(expanded ? QStyle::SP_ArrowDown : QStyle::SP_ArrowUp));
}

void TfrmYahooProgressXX::btToTrayClick() {
    // Acts only while running and not already in the tray.
    if (!stops_.running || inTray_) return;
    // Without a notification area the hidden window could not be brought back before the run
    // ends: it goes to the taskbar instead.
    if (!trayAvailable || !trayAvailable()) {
        MinimizeApplication();
        return;
    }
    // hideConsole and openUrl are optional callbacks; empty ones are skipped.
    if (hideConsole) hideConsole();
    hide();
    inTray_ = true;
    trayFrame_ = 0;
    ctrayApps_->show();
    tmrTray_->start();
    if (main_) main_->hide();
}

void TfrmYahooProgressXX::ctrayAppsClick() {
    if (inTray_) LeaveTray();
}

// Stops the animation and hides the icon, then brings back the minimised windows and puts this one
// in front.
void TfrmYahooProgressXX::LeaveTray() {
    inTray_ = false;
    tmrTray_->stop();
    ctrayApps_->hide();
    RestoreApplication();
    showNormal();
    raise();
    activateWindow();
}

void TfrmYahooProgressXX::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Minimising the window of a run minimises the whole program: the main window and the
    // console have nothing to show until the run is over.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) MinimizeApplication();
}

void TfrmYahooProgressXX::btPreviewClick() {
    StartImageViewer(false);
    for (int i = 0; i < 3; ++i) AnnouncePreview("wakeup");
}

// An empty group name or missing options end the call quietly; the group name is trimmed for both
// the folder and the web address.
void TfrmYahooProgressXX::ListDblClick(int row) {
    const std::string group = Page().model->Group(row);
    if (group.empty() || options_ == nullptr) return;
    // The folder is built from the save directory, the current section and the group.
    const std::string folder = SectionFolder(options_->strSaveDir, section_, Trim(group));
    // A group not downloaded yet has no folder: its web page is the next best thing.
    if (QDir(QString::fromStdString(folder)).exists()) {
        if (openUrl) openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
        return;
    }
    if (openUrl) openUrl(QUrl(QString::fromStdString(GroupPageAddress(Trim(group)))));
}

}  // namespace tessaly::gui
