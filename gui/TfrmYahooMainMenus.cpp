// The main window's menus, toolbars and the tree's popup.
#include <QActionGroup>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "gui/CommandGuard.h"
#include "gui/DesktopLinks.h"
#include "gui/TGroupTree.h"
#include "gui/TfrmYahooBrowser.h"
#include "gui/TfrmYahooMain.h"
#include "gui/TfrmYahooMainActions.h"
#include "service/MakerSite.h"
#include "settings/DownloadSections.h"

namespace tessaly::gui {
namespace {

// Creates an action parented to `owner`, so Qt deletes it with the window, and gives it an object
// name converted from Latin-1 text, so `name` must be plain ASCII.
QAction* Make(QObject* owner, const QString& caption, const char* name) {
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

}  // namespace

// Builds the actions that the menus and toolbars share. It must run after `act_` is allocated and
// before CreateMenus and CreateToolBars, which read these fields and add to `byCommand`. Actions
// made later, such as the Utils group commands and the toolbar's Download button, are created
// elsewhere and never appear here.
void TfrmYahooMain::CreateActions() {
    Actions& a = *act_;
    // Every command runs guarded: what the core throws is shown, named, and the program goes on.
    auto on = [this](QAction* action, auto handler) {
        connect(action, &QAction::triggered, this,
                Guarded(this, CommandName(action), [this, handler] { (this->*handler)(); }));
        return action;
    };
    // The window's style supplies every standard icon below, so the icons follow the platform
    // theme.
    auto* s = style();
    a.login = on(Make(this, tr("Login"), "mnuItemLogin"), &TfrmYahooMain::mnuItemLoginClick);
    a.login->setIcon(s->standardIcon(QStyle::SP_DialogYesButton));
    a.logout = on(Make(this, tr("Logout"), "mnuItemLogout"), &TfrmYahooMain::mnuItemLogoutClick);
    a.logout->setIcon(s->standardIcon(QStyle::SP_DialogNoButton));
    a.startDownload = on(Make(this, tr("Start Download"), "mnuItemStartDownload"),
                         &TfrmYahooMain::mnuItemStartDownloadClick);
    a.startDownload->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
    a.loginProfiles = on(Make(this, tr("Login Profiles"), "mnuItemLoginProfiles"),
                         &TfrmYahooMain::mnuItemLoginProfilesClick);
    // Exit is not guarded and bypasses `on`. It goes straight to QWidget::close, so closeEvent
    // decides whether the window really closes.
    a.exit = Make(this, tr("Exit"), "pmnuExit");
    connect(a.exit, &QAction::triggered, this, &QWidget::close);

    // The section actions skip `on` because each handler needs its section code as an argument.
    // They are wired in the loop below instead.
    a.sectionPhotos = Make(this, tr("Photo Section Files"), "mnuItemSectionPhotos");
    a.sectionFiles = Make(this, tr("Files Section Files"), "mnuItemSectionFiles");
    a.sectionMessages = Make(this, tr("Text Messages"), "mnuItemSectionMessages");
    a.sectionAttachments = Make(this, tr("Embbeded Attachment Files"), "mnuItemSectionAttachments");
    a.sectionAttachments->setVisible(false);  // no command makes the attachments current
    // A QActionGroup is exclusive by default, so checking one of the three sections unchecks the
    // other two. The hidden attachments action is not in the group and is never made checkable.
    auto* sections = new QActionGroup(this);
    // The code stored with setData is read again by the toolbar's drop-down items, which copy it
    // at their own creation. Those items are therefore only correct if this loop runs first.
    const std::pair<QAction*, std::uint8_t> codes[] = {
        {a.sectionPhotos, SectionCode(TSection::Photos)},
        {a.sectionFiles, SectionCode(TSection::Files)},
        {a.sectionMessages, SectionCode(TSection::Messages)}};
    for (const auto& [action, code] : codes) {
        action->setCheckable(true);
        action->setData(code);
        sections->addAction(action);
        connect(action, &QAction::triggered, this,
                Guarded(this, CommandName(action), [this, c = code] { SelectSection(c); }));
    }

    a.options = on(Make(this, tr("Downloader Options"), "mnuItemViewOptions"),
                   &TfrmYahooMain::mnuItemViewOptionsClick);
    a.options->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    a.cachedGroups = on(Make(this, tr("Cached Group Names && URLs"), "mnuItemViewCachedGroups"),
                        &TfrmYahooMain::mnuItemViewCachedGroupsClick);
    a.groupPage = on(Make(this, tr("Group Page In a Browser"), "OpenGroupInaBrowser1"),
                     &TfrmYahooMain::OpenGroupInaBrowser1Click);
    a.debugFolder = on(Make(this, tr("Debug Files Folder"), "mnuItemViewDebugFilesFolder"),
                       &TfrmYahooMain::mnuItemViewDebugFilesFolderClick);
    a.profilesFolder = on(Make(this, tr("Profiles Information"), "mnuItemViewProfilesFolder"),
                          &TfrmYahooMain::mnuItemViewProfilesFolderClick);
    a.viewArchive = on(Make(this, tr("View Archive"), "mnuItemViewArchive"),
                       &TfrmYahooMain::mnuItemViewArchiveClick);
    // The console command has its own body, not a member handler. It shows and raises the console
    // window, then calls FollowBrowser, all inside one guard.
    a.console = Make(this, tr("Console"), "mnuItemViewConsole");
    connect(a.console, &QAction::triggered, this, Guarded(this, CommandName(a.console), [this] {
                console_->show();
                console_->raise();
                console_->FollowBrowser();
            }));

    a.find = on(Make(this, tr("Find a Group"), "mnuItemUtilsFindaGroup"),
                &TfrmYahooMain::mnuItemUtilsFindaGroupClick);
    a.find->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    // The icon text is what a toolbar button shows under or beside its icon, while the menu keeps
    // the full caption. Find therefore reads "Quick Find" on the group bar.
    a.find->setIconText(tr("Quick Find"));
    a.findNext = on(Make(this, tr("Find Next"), "mnuItemUtilsFindNext"),
                    &TfrmYahooMain::mnuItemUtilsFindNextClick);
    a.findNext->setIcon(s->standardIcon(QStyle::SP_ArrowRight));
    a.findNext->setIconText(tr("FindNext"));
    a.add = on(Make(this, tr("Add"), "tbPlus"), &TfrmYahooMain::tbPlusClick);
    a.add->setToolTip(tr("Add a Group"));
    a.add->setIcon(s->standardIcon(QStyle::SP_FileDialogNewFolder));
    a.remove = on(Make(this, tr("Delete"), "ToolButton2"), &TfrmYahooMain::ToolButton2Click);
    a.remove->setToolTip(tr("Delete Seleted Group"));
    a.remove->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    a.help = on(Make(this, tr("Help Contents"), "mnuItemHelpContents"),
                &TfrmYahooMain::mnuItemHelpContentsClick);
    a.help->setIcon(s->standardIcon(QStyle::SP_DialogHelpButton));
    a.help->setIconText(tr("Help"));

    // This maps each command to every action that carries it. Action() returns the first one, so
    // Action(TCommand::SectionMenu) yields the Photos item. StartDownload gains the toolbar's
    // Download button in CreateToolBars, and GroupCommands is filled in CreateMenus.
    a.byCommand[TCommand::Login] = {a.login};
    a.byCommand[TCommand::LoginProfiles] = {a.loginProfiles};
    a.byCommand[TCommand::Logout] = {a.logout};
    a.byCommand[TCommand::StartDownload] = {a.startDownload};
    a.byCommand[TCommand::SectionMenu] = {a.sectionPhotos, a.sectionFiles, a.sectionMessages};
    a.byCommand[TCommand::GroupToolbar] = {a.add, a.remove};
}

// Lays out the menu bar from the shared actions and creates the group commands. Each group command
// goes into both the Utils menu and the tree's popup, and is recorded under
// TCommand::GroupCommands.
void TfrmYahooMain::CreateMenus() {
    Actions& a = *act_;
    QMenu* yahoo = menuBar()->addMenu(tr("Yahoo"));
    yahoo->addAction(a.login);
    yahoo->addAction(a.logout);
    yahoo->addSeparator();
    yahoo->addAction(a.startDownload);
    yahoo->addAction(a.loginProfiles);
    yahoo->addSeparator();
    yahoo->addAction(a.exit);

    QMenu* section = menuBar()->addMenu(tr("Section"));
    // The attachments item comes first in the menu but stays hidden, so the visible menu starts
    // with Photos.
    section->addAction(a.sectionAttachments);
    section->addAction(a.sectionPhotos);
    section->addAction(a.sectionFiles);
    section->addAction(a.sectionMessages);

    QMenu* view = menuBar()->addMenu(tr("View"));
    view->addAction(a.options);
    view->addAction(a.cachedGroups);
    view->addAction(a.groupPage);
    view->addSeparator();
    view->addAction(a.debugFolder);
    view->addAction(a.profilesFolder);
    view->addAction(a.console);
    view->addSeparator();
    view->addAction(a.viewArchive);

    // The group commands, in the Utils menu and again in the tree's popup.
    QMenu* utils = menuBar()->addMenu(tr("Utils"));
    // The popup is parented to the window and holds the same QAction objects as Utils, so a
    // command disabled in one is disabled in the other.
    a.popup = new QMenu(this);
    a.popup->setObjectName(QStringLiteral("pmnuTree"));
    // This is a reference into the map, so each `item` call appends to it directly. Find and Find
    // Next land in this list too, ahead of the check commands.
    std::vector<QAction*>& group = a.byCommand[TCommand::GroupCommands];
    auto item = [&](QAction* action) {
        utils->addAction(action);
        a.popup->addAction(action);
        group.push_back(action);
    };
    // Unlike `on`, `handler` here is already a callable lambda, so it is passed to Guarded as it
    // is.
    auto command = [&](const QString& caption, const char* name, auto handler) {
        QAction* action = Make(this, caption, name);
        connect(action, &QAction::triggered, this, Guarded(this, CommandName(action), handler));
        item(action);
        return action;
    };
    auto separator = [&] {
        utils->addSeparator();
        a.popup->addSeparator();
    };
    item(a.find);
    item(a.findNext);
    separator();
    command(tr("Check all groups"), "mnuItemUtilsCheckallGroups", [this] { CheckAll(true); });
    command(tr("Uncheck all groups"), "mnuItemUtilsUnCheckallGroups", [this] { CheckAll(false); });
    command(tr("Invert selection"), "mnuItemUtilsInvertSelection",
            [this] { mnuItemUtilsInvertSelectionClick(); });
    separator();
    command(tr("Check Groups Starting With ..."), "mnuItemCheckGroupsStartingWith",
            [this] { CheckGroupsStartingWith(true); });
    command(tr("Uncheck Groups Starting With ..."), "mnuItemUncheckGroupsStartingWith",
            [this] { CheckGroupsStartingWith(false); });
    command(tr("Check Selected Groups"), "mnuItemUtilsCheckSelectedGroups",
            [this] { CheckSelectedGroups(true); });
    command(tr("Uncheck Selected Groups"), "mnuItemUtilsUncheckSelectedGroups",
            [this] { CheckSelectedGroups(false); });
    separator();
    command(tr("Check All Favourite Groups"), "mnuItemUtilsCheckAllFavouriteGroups",
            [this] { CheckFavouriteGroups(true); });
    command(tr("Uncheck All Favourite Groups"), "mnuItemUtilsUnCheckAllFavouriteGroups",
            [this] { CheckFavouriteGroups(false); });
    command(tr("Mark As Favourite"), "mnuItemUtilsMarkAsFavourite",
            [this] { MarkFavourite(true); });
    command(tr("UnMark As Favourite"), "mnuItemUtilsUnMarkAsFavourite",
            [this] { MarkFavourite(false); });
    // This separator is added to Utils only. The export and import items after it never reach the
    // popup or the GroupCommands list.
    utils->addSeparator();
    QAction* exportConfig =
        Make(this, tr("Export Configuration Data"), "mnuItemExportConfigurationData");
    connect(exportConfig, &QAction::triggered, this,
            Guarded(this, CommandName(exportConfig),
                    [this] { mnuItemExportConfigurationDataClick(); }));
    QAction* importConfig =
        Make(this, tr("Import Configuration Data"), "mnuItemImportConfigurationData");
    connect(importConfig, &QAction::triggered, this,
            Guarded(this, CommandName(importConfig),
                    [this] { mnuItemImportConfigurationDataClick(); }));
    utils->addAction(exportConfig);
    utils->addAction(importConfig);

    QMenu* help = menuBar()->addMenu(tr("Help"));
    help->addAction(a.help);
    // The Help items are created by the menu itself, so they are owned by it. Object names are set
    // by hand where wanted: the two site links get none.
    QAction* updates = help->addAction(tr("Check for Updates"));
    updates->setObjectName(QStringLiteral("mnuItemHelpCheckforUpdates"));
    connect(updates, &QAction::triggered, this,
            Guarded(this, CommandName(updates), [this] { mnuItemHelpCheckforUpdatesClick(); }));
    help->addSeparator();
    QAction* bug = help->addAction(tr("Report a Problem"));
    bug->setObjectName(QStringLiteral("mnuItemHelpReportBug"));
    connect(bug, &QAction::triggered, this,
            Guarded(this, CommandName(bug), [this] { mnuItemHelpReportBugClick(); }));
    QAction* wish = help->addAction(tr("Send a Suggestion"));
    wish->setObjectName(QStringLiteral("mnuItemHelpSendSuggestion"));
    connect(wish, &QAction::triggered, this,
            Guarded(this, CommandName(wish), [this] { mnuItemHelpSendSuggestionClick(); }));
    help->addSeparator();
    QAction* site = help->addAction(tr("Visit Tessaly Page"));
    connect(site, &QAction::triggered, this,
            Guarded(this, CommandName(site), [this] { OpenUrl(kMakerWebSite); }));
    QAction* products = help->addAction(tr("Other Orvanta Products"));
    connect(products, &QAction::triggered, this,
            Guarded(this, CommandName(products), [this] { OpenUrl(kMakerProducts); }));
}

// Builds the main toolbar and the group toolbar. Login, Logout and Help reuse the menu actions, so
// they share enabled state with them. Download and Options are new actions with copied icons.
void TfrmYahooMain::CreateToolBars() {
    Actions& a = *act_;
    QToolBar* bar = addToolBar(tr("Main"));
    bar->setObjectName(QStringLiteral("tbMain"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setMovable(false);
    bar->addAction(a.login);
    bar->addAction(a.logout);
    // This is a separate action from the menu item, so it is appended to the StartDownload list.
    // Whatever enables or disables that command must reach it as well.
    QAction* download = bar->addAction(
        a.startDownload->icon(), tr("Download"), this,
        Guarded(this, CommandName(a.startDownload), [this] { mnuItemStartDownloadClick(); }));
    download->setObjectName(QStringLiteral("tbDownload"));
    a.byCommand[TCommand::StartDownload].push_back(download);

    // In MenuButtonPopup mode the button's main part emits clicked, which runs tbSectionClick,
    // while its arrow opens `sectionDrop`.
    tbSection_ = new QToolButton(bar);
    tbSection_->setObjectName(QStringLiteral("tbSection"));
    tbSection_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbSection_->setPopupMode(QToolButton::MenuButtonPopup);
    a.sectionDrop = new QMenu(tbSection_);
    // The drop-down has its own exclusive group and its own checkable actions. It mirrors the
    // Section menu through the codes copied from each menu item.
    auto* dropGroup = new QActionGroup(a.sectionDrop);
    const std::pair<QString, QAction*> drops[] = {{tr("Photosection"), a.sectionPhotos},
                                                  {tr("Files Section"), a.sectionFiles},
                                                  {tr("Messages"), a.sectionMessages}};
    // A hidden placeholder that is neither checkable nor connected.
    QAction* dropAttachments = a.sectionDrop->addAction(tr("Embbeded Attachments"));
    dropAttachments->setVisible(false);
    for (const auto& [caption, menuItem] : drops) {
        QAction* drop = a.sectionDrop->addAction(caption);
        drop->setCheckable(true);
        drop->setData(menuItem->data());
        dropGroup->addAction(drop);
        // Triggering the drop item triggers the matching menu action. That action's guarded
        // SelectSection runs, and the menu group's check mark moves to it.
        connect(drop, &QAction::triggered, menuItem, &QAction::trigger);
    }
    tbSection_->setMenu(a.sectionDrop);
    // There is no action behind the button, so the guard gets the literal name "Section".
    connect(tbSection_, &QToolButton::clicked, this,
            Guarded(this, "Section", [this] { tbSectionClick(); }));
    bar->addWidget(tbSection_);
    bar->addSeparator();
    // Options gets its own guarded action with the menu item's icon, and it is not entered in
    // `byCommand`.
    QAction* options = bar->addAction(
        a.options->icon(), tr("Options"), this,
        Guarded(this, CommandName(a.options), [this] { mnuItemViewOptionsClick(); }));
    options->setObjectName(QStringLiteral("tbOptions"));
    bar->addAction(a.help);

    groupBar_ = new QToolBar(tr("Groups"), this);
    groupBar_->setObjectName(QStringLiteral("tbGroups"));
    groupBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    groupBar_->setIconSize(QSize(16, 16));
    groupBar_->addAction(a.add);
    groupBar_->addAction(a.remove);
    groupBar_->addSeparator();
    groupBar_->addAction(a.find);
    groupBar_->addAction(a.findNext);
    // Only `add` and `remove` from this bar are listed under GroupToolbar. Find and Find Next
    // follow GroupCommands instead.
    groupBar_->setVisible(false);  // shown once logged in
}

// Returns nullptr both for a command with no entry and for one whose list is empty. For
// StartDownload it returns the menu item, because that was listed before the toolbar button.
QAction* TfrmYahooMain::Action(TCommand command) const {
    auto it = act_->byCommand.find(command);
    return it == act_->byCommand.end() || it->second.empty() ? nullptr : it->second.front();
}

}  // namespace tessaly::gui
