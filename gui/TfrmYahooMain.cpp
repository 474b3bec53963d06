/*
 * The main window of the program. Construction runs in a fixed order: it loads the options, then
 * makes the page browser and the member session, which both depend on them. It then builds the
 * group tree, actions, menus, toolbars and status panels, and applies the logged-out state and the
 * stored section. Every command's enabled state follows loggedIn_ through SetCommandStates, which
 * the two Show…State methods call after setting that flag. A single-shot timer runs the update
 * check once the start is over. Closing saves the tree and section mode, and destruction removes
 * the console window before the session and the browser.
 */
#include "gui/TfrmYahooMain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

#include "browser/PageBrowser.h"
#include "gui/CommandGuard.h"
#include "gui/DesktopLinks.h"
#include "gui/GroupTreeRules.h"
#include "gui/HelpGuide.h"
#include "gui/PaintedIcons.h"
#include "gui/TGroupTree.h"
#include "gui/TfrmCommonDlg.h"
#include "gui/TfrmProgress.h"
#include "gui/TfrmYahooBrowser.h"
#include "gui/TfrmYahooMainActions.h"
#include "gui/TfrmYahooOptions.h"
#include "gui/TfrmYahooProfiles.h"
#include "gui/TfrmYahooWebUpdate.h"
#include "platform/FileLock.h"
#include "platform/Pacing.h"
#include "platform/SpecialFolders.h"
#include "registry/ProgramRegistry.h"
#include "session/MemberSession.h"
#include "settings/DownloadSections.h"
#include "text/TextUtils.h"
#include "update/UpdateSchedule.h"

namespace tessaly::gui {

TfrmYahooMain::TfrmYahooMain(TSupportBox supportBox)
    : loginUi_(*this), act_(std::make_unique<Actions>()) {
    setObjectName(QStringLiteral("TfrmYahooMain"));
    setWindowTitle(QStringLiteral("Tessaly 2.0"));
    QApplication::setApplicationDisplayName(QString());
    resize(420, 560);
    openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    chooseFolder = [this](const std::string& caption) {
        return QFileDialog::getExistingDirectory(this, QString::fromStdString(caption),
                                                 QDir::homePath(), QFileDialog::ShowDirsOnly)
            .toStdString();
    };
    updateSite_ = kMakerWebSite;

    // When the options file fails to load, the defaults stay in use. The error box is queued with
    // a zero-time single shot, so it appears once the event loop runs and not while the window is
    // still being built.
    try {
        (void)options_.Load();
    } catch (const EFileError& e) {
        QTimer::singleShot(0, this, [this, what = std::string(e.what())] {
            CommonMessageBox(
                this, "The options file could not be read; the defaults are used.\r\n\r\n" + what,
                TMessageKind::Error, false);
        });
    }
    // The browser takes its timeout from the options just loaded, and the session is given both
    // the options and the browser, so this order must be kept.
    browser_ = std::make_unique<TPageBrowser>(nullptr, options_.intTimeOut);
    session_ = std::make_unique<TMemberSession>(options_, *browser_, loginUi_);

    tree_ = new TGroupTree(this);
    tree_->onCurrentGroup = [this](const std::string& group) { currentGroup_ = group; };
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // Root rows of the tree are skipped. Only a group row opens its group page through
        // OpenUrl, under the "Group Page In a Browser" caption.
        RunGuarded(this, "Group Page In a Browser", [this, item] {
            if (!IsRootItemText(TGroupTree::TextOf(item)))
                OpenUrl(GroupPageAddress(TGroupTree::TextOf(item)));
        });
    });
    // groupBar_ is laid out and tbSection_ is used by SetCommandStates just below, so these calls
    // must come before both uses.
    CreateActions();
    CreateMenus();
    CreateToolBars();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(groupBar_);
    layout->addWidget(tree_, 1);
    setCentralWidget(central);
    // Panel 0 gets stretch 0 and a minimum width of 100, and holds the login state. Panel 1 gets
    // stretch 1 and takes the rest of the bar.
    for (int i = 0; i < 2; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("panel%1").arg(i));
        panels_[i]->setMinimumWidth(i == 0 ? 100 : 50);
        statusBar()->addWidget(panels_[i], i == 0 ? 0 : 1);
    }
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { act_->popup->popup(tree_->viewport()->mapToGlobal(at)); });

    ShowLoggedOutState();
    // The stored section code is applied and written straight back by SelectSection, which also
    // sets it as the options' current section.
    SelectSection(ReadDLMode());
    MarkStartValue();
    session_->LoadStoredLogin();

    // The two windows every run has besides this one.
    progress_ = std::make_unique<TfrmProgress>();
    // console_ is a raw pointer. The destructor deletes it explicitly, before the browser it is
    // given.
    console_ = new TfrmYahooBrowser(*browser_, this);
    console_->openUrl = [this](const QString& url) { OpenUrl(url.toStdString()); };
    // The console's group-list command brings this window back to the front.
    console_->onGroupList = [this] {
        show();
        raise();
        activateWindow();
    };

    // Applied again after LoadStoredLogin and the console's creation, so the window starts logged
    // out with its commands set to match.
    ShowLoggedOutState();
    tmrCheckUpdates_ = new QTimer(this);
    tmrCheckUpdates_->setSingleShot(true);
    // The interval is one second scaled by PacingClock. The timer is single shot, so each start
    // gives one timeout.
    tmrCheckUpdates_->setInterval(
        static_cast<int>(PacingClock::Scaled(std::chrono::milliseconds(1000)).count()));
    connect(tmrCheckUpdates_, &QTimer::timeout, this, Guarded(this, "Check for Updates", [this] {
                // Not on top of a box the user is still reading (the welcome box of the start).
                if (QApplication::activeModalWidget() != nullptr) {
                    // While a modal box is open, the timer is restarted and the check is tried
                    // again one interval later, as often as needed.
                    tmrCheckUpdates_->start();
                    return;
                }
                mnuItemHelpCheckforUpdatesClick();
            }));
    // The check is scheduled only when TakeDueUpdateCheck reports one as due at this moment.
    if (TakeDueUpdateCheck(Now())) tmrCheckUpdates_->start();
    if (supportBox == TSupportBox::Shown) {
        QTimer::singleShot(0, this, [this] {
            CommonMessageBox(this,
                             std::string("Welcome to Tessaly.\r\n\r\nIf the program does not work "
                                         "for you, please write to ") +
                                 kSupportMail + ".",
                             TMessageKind::Information, false);
        });
    }
}

TfrmYahooMain::~TfrmYahooMain() {
    delete console_;  // before the engine it shows
    console_ = nullptr;
    // The session is reset before the browser it was built with.
    session_.reset();
    browser_.reset();
}

bool TfrmYahooMain::UpdateCheckScheduled() const {
    return tmrCheckUpdates_->isActive();
}

void TfrmYahooMain::SetStatusPanel(int panel, const std::string& text) {
    // Panel numbers other than 0 and 1 are ignored here. StatusPanel returns an empty string for
    // them.
    if (panel == 0 || panel == 1) panels_[panel]->setText(QString::fromStdString(text));
}

QString TfrmYahooMain::StatusPanel(int panel) const {
    return panel == 0 || panel == 1 ? panels_[panel]->text() : QString();
}

void TfrmYahooMain::ResetProgressDialog() {
    // The current dialog is finished and then replaced by a fresh one, so the next task starts
    // from a clean dialog.
    progress_->FinishProgress();
    progress_ = std::make_unique<TfrmProgress>();
}

void TfrmYahooMain::OpenUrl(const std::string& url) {
    if (openUrl) openUrl(QUrl(QString::fromStdString(url)));
}

void TfrmYahooMain::SetCommandStates() {
    for (const auto& [command, actions] : act_->byCommand) {
        // Every action mapped to a command is enabled by CommandEnabled for the current login
        // state. The section button is set separately below.
        for (QAction* a : actions) a->setEnabled(CommandEnabled(command, loggedIn_));
    }
    tbSection_->setEnabled(CommandEnabled(TCommand::SectionButton, loggedIn_));
}

void TfrmYahooMain::ShowLoggedOutState() {
    loggedIn_ = false;
    SetCommandStates();
    SetStatusPanel(0, "Not logged in.");
}

void TfrmYahooMain::ShowLoggedInState() {
    loggedIn_ = true;
    SetCommandStates();
    // For example, 12 group names give the text "Groups :12". groupCount_ must be set before this
    // call, as ShowLoginResult does.
    SetStatusPanel(0, "Groups :" + std::to_string(groupCount_));
    groupBar_->setVisible(true);
    tree_->setFocus();
}

void TfrmYahooMain::mnuItemLoginClick() {
    const TLoginResult result = session_->RunLoginCommand();
    if (result.loggedIn) {
        ShowLoginResult(result.names);
        if (result.addGroupWanted) tbPlusClick();
    }
    // Whatever the login result, the console is hidden and this window is brought forward.
    console_->hide();
    show();
    raise();
    activateWindow();
}

void TfrmYahooMain::ShowLoginResult(const std::vector<std::string>& names) {
    groupCount_ = names.size();
    ShowLoggedInState();
    FillGroupTree(names);
}

void TfrmYahooMain::mnuItemLogoutClick() {
    if (!CommonMessageBox(this, "Do you really want to logout ?", TMessageKind::Confirmation, true))
        return;
    // Logging out here changes only the shown state and saves the tree. The session itself is not
    // called.
    ShowLoggedOutState();
    SaveGroupTree();
}

void TfrmYahooMain::mnuItemLoginProfilesClick() {
    TfrmYahooProfiles editor(this);
    editor.exec();
}

void TfrmYahooMain::SelectSection(std::uint8_t section) {
    options_.SetCurrentSection(section);
    // An unknown code, or a section that is not offered, falls back to kFallbackSection. Files and
    // Attachments share the Files action.
    TSection shown = SectionOfCode(section).value_or(kFallbackSection);
    if (!Offered(shown)) shown = kFallbackSection;
    QAction* item = nullptr;
    switch (shown) {
        case TSection::Photos:
            item = act_->sectionPhotos;
            break;
        case TSection::Messages:
            item = act_->sectionMessages;
            break;
        case TSection::Files:
        case TSection::Attachments:
            item = act_->sectionFiles;
            break;
    }
    tbSection_->setText(tr(SectionInfo(shown).label));
    tbSection_->setIcon(SectionIcon(shown));
    item->setChecked(true);
    // Only the drop-down actions whose data matches the chosen action's data stay checked. All the
    // others are unchecked.
    for (QAction* a : act_->sectionDrop->actions()) a->setChecked(a->data() == item->data());
    // The raw code passed in is stored, not the fallback section that is shown.
    WriteDLMode(section);
}

void TfrmYahooMain::tbSectionClick() {
    // The button steps Files, Photos, Messages and round again.
    switch (SectionOfCode(options_.CurrentSection()).value_or(kFallbackSection)) {
        case TSection::Photos:
            SelectSection(SectionCode(TSection::Messages));
            break;
        case TSection::Messages:
            SelectSection(SectionCode(TSection::Files));
            break;
        case TSection::Files:
        case TSection::Attachments:
            SelectSection(SectionCode(TSection::Photos));
            break;
    }
}

void TfrmYahooMain::SaveSectionMode() {
    WriteDLMode(options_.CurrentSection());
}

void TfrmYahooMain::mnuItemViewOptionsClick() {
    try {
        (void)options_.Save();  // the file holds what is in use when the dialog reads it
    } catch (const EFileError& e) {
        CommonMessageBox(this, std::string("The options could not be saved.\r\n\r\n") + e.what(),
                         TMessageKind::Error, false);
        return;
    }
    TfrmYahooOptions dialog(this);
    // The options are reloaded only when the dialog is accepted. A cancelled dialog leaves the
    // values in memory as they were.
    if (dialog.exec() != QDialog::Accepted) return;
    try {
        (void)options_.Load();
    } catch (const EFileError& e) {
        CommonMessageBox(this, std::string("The options could not be read.\r\n\r\n") + e.what(),
                         TMessageKind::Error, false);
    }
}

void TfrmYahooMain::OpenFolder(const std::string& folder, const std::string& missingText) {
    // When the folder does not exist, the given warning is shown instead of opening it.
    if (!QFileInfo(QString::fromStdString(folder)).isDir()) {
        CommonMessageBox(this, missingText, TMessageKind::Warning, false);
        return;
    }
    if (openUrl) openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

void TfrmYahooMain::mnuItemViewDebugFilesFolderClick() {
    OpenFolder(DebugFolder(),
               "There is no debug data.\n\rPlease enable the debug option and try again.");
}

void TfrmYahooMain::mnuItemViewProfilesFolderClick() {
    OpenFolder(SettingsFolder(), "Profile directory not created yet.");
}

void TfrmYahooMain::mnuItemHelpContentsClick() {
    const std::string guide = HelpGuidePath();
    if (guide.empty()) {
        CommonMessageBox(this, "The user guide is not installed.", TMessageKind::Warning, false);
        return;
    }
    if (openUrl) openUrl(QUrl::fromLocalFile(QString::fromStdString(guide)));
}

void TfrmYahooMain::mnuItemHelpReportBugClick() {
    std::string text;
    if (!CommonInputBox(this, "Buglist", "Enter the Bug Description ...", text)) return;
    // A description that is empty or all whitespace sends nothing.
    if (Trim(text).empty()) return;
    OpenUrl(MailToAddress(kBugMail, "Tessaly - Youve Got a Bugs! ", text));
}

void TfrmYahooMain::mnuItemHelpSendSuggestionClick() {
    std::string text = "Please include...";
    if (!CommonInputBox(this, "Wishlist", "Enter your Wish ...", text)) return;
    const std::string trimmed = Trim(text);
    // Leaving the prefilled text unchanged counts as no wish. The untrimmed text is what gets
    // mailed.
    if (trimmed.empty() || trimmed == "Please include...") return;
    OpenUrl(MailToAddress(kWishMail, "Tessaly - Please Fullfill my Wish", text));
}

void TfrmYahooMain::mnuItemHelpCheckforUpdatesClick() {
    TfrmYahooWebUpdate window(this, options_.strUpdateServer, updateSite_);
    window.openUrl = openUrl;
    window.exec();
    // The site address the update window ends with is kept for the next check.
    updateSite_ = window.SiteAddress();
}

void TfrmYahooMain::closeEvent(QCloseEvent* event) {
    if (transferRunning_) {
        // The transfer ends by itself within moments; its report is still to be shown.
        event->ignore();
        return;
    }
    if (!CommonMessageBox(this, "Do you really want to close the application ?",
                          TMessageKind::Warning, true)) {
        event->ignore();
        return;
    }
    // What cannot be kept now (the store held by another program, say) is told; the program
    // still closes, as the user asked.
    RunGuarded(this, "Exit", [this] {
        // Both saves run under one guarded step, so a failure is reported and the close still goes
        // on.
        SaveGroupTree();
        SaveSectionMode();
    });
    // The support box appears only when the session counted at least one failed login.
    if (session_->FailedLogins() > 0) {
        CommonMessageBox(
            this,
            std::string("It seems you have problem login to yahoo.\r\n\r\nNormally everyone can "
                        "use this program without any problem,\r\nif you have any problem, then "
                        "it should be something very \r\nunique to your system.\r\n\r\nPlease "
                        "send an email to ") +
                kSupportMail +
                " for support.\r\n\r\nHope we can help you download all the files from yahoo "
                "groups.",
            TMessageKind::Information, false);
    }
    // The console is closed and the progress dialog finished before the close is accepted.
    console_->close();
    progress_->FinishProgress();
    event->accept();
}

}  // namespace tessaly::gui
