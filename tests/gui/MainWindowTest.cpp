/*
 * Drives the main window through MainWindowTest. Each test logs in with a list of group names and
 * queues BoxAnswers before calling the handler that opens a box. It then checks the tree, the
 * enabled commands, the last box text and the states stored under the temporary home. Item and
 * Selected look up tree items by their text, including the root.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QToolButton>
#include <QTreeWidget>

#include "gui/MainWindowFixture.h"
#include "gui/TGroupTree.h"
#include "platform/RegistryStore.h"
#include "registry/GroupCache.h"
#include "registry/RegistryLayout.h"
#include "settings/DownloadSections.h"

namespace tessaly::test {
namespace {

using gui::TCommand;
using gui::TGroupTree;

// Walks every item, the root included. It returns nullptr when no text matches, which the tests
// use to check that an item was deleted.
QTreeWidgetItem* Item(gui::TfrmYahooMain& m, const std::string& text) {
    for (auto* item : m.Tree().AllItems()) {
        if (TGroupTree::TextOf(item) == text) return item;
    }
    return nullptr;
}

std::string Selected(gui::TfrmYahooMain& m) {
    auto* item = m.Tree().SelectedItem();
    // An empty string stands for "nothing selected", and the Find Next checks compare against it.
    return item == nullptr ? "" : TGroupTree::TextOf(item);
}

TEST_F(MainWindowTest, CommandStatesFollowTheLogin) {
    auto& m = Main();
    // Commands enabled only after login. The cast in each message names the enum value that
    // failed.
    const TCommand loggedInOnly[] = {TCommand::Logout, TCommand::StartDownload,
                                     TCommand::SectionMenu, TCommand::GroupCommands,
                                     TCommand::GroupToolbar};
    const TCommand loggedOutOnly[] = {TCommand::Login, TCommand::LoginProfiles};
    EXPECT_EQ(m.StatusPanel(0), "Not logged in.");
    for (auto c : loggedInOnly) EXPECT_FALSE(m.Action(c)->isEnabled()) << static_cast<int>(c);
    for (auto c : loggedOutOnly) EXPECT_TRUE(m.Action(c)->isEnabled()) << static_cast<int>(c);

    LoggedIn("member", {"one", "two"});
    for (auto c : loggedInOnly) EXPECT_TRUE(m.Action(c)->isEnabled()) << static_cast<int>(c);
    for (auto c : loggedOutOnly) EXPECT_FALSE(m.Action(c)->isEnabled()) << static_cast<int>(c);
    EXPECT_EQ(m.StatusPanel(0), "Groups :0");  // the count of the last login, none here

    // Logout asks; Cancel keeps the state, Ok returns to logged out with the tree kept.
    BoxAnswers boxes;
    // Answers are used in order, one per box. The first logout confirmation gets Cancel and the
    // second gets Ok.
    boxes.Then(BoxAnswers::Cancel()).Then(BoxAnswers::Ok());
    m.mnuItemLogoutClick();
    EXPECT_TRUE(m.LoggedIn());
    m.mnuItemLogoutClick();
    EXPECT_FALSE(m.LoggedIn());
    EXPECT_EQ(boxes.Last(), "confirmation: Do you really want to logout ?");
    EXPECT_FALSE(m.Action(TCommand::GroupCommands)->isEnabled());
    // The tree survives logout: the root plus the two groups.
    EXPECT_EQ(m.Tree().AllItems().size(), 3u);
}

TEST_F(MainWindowTest, TreeIsFilledFromTheCachedStates) {
    WriteGroupState("member", "favOnly", ":U:F");
    WriteGroupState("member", "emptyState", "");
    WriteGroupState("member", "Checked", "C:N:A12");
    auto& m = LoggedIn("member", {"newOne", "favOnly", "emptyState", "Checked"});

    const auto items = m.Tree().AllItems();
    // The root plus four groups, sorted as Checked, emptyState, favOnly, newOne.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(TGroupTree::TextOf(items[0]), "<member>");
    // The root has no check box. "newOne", which has no stored state, shows as checked, while the
    // empty state shows neither mark.
    EXPECT_FALSE(items[0]->flags() & Qt::ItemIsUserCheckable);
    struct Case {
        const char* name;
        bool checked, favourite;
    };
    for (const Case& c : {Case{"newOne", true, false}, Case{"favOnly", false, true},
                          Case{"emptyState", false, false}, Case{"Checked", true, false}}) {
        QTreeWidgetItem* item = Item(m, c.name);
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(TGroupTree::IsChecked(item), c.checked) << c.name;
        EXPECT_EQ(TGroupTree::IsFavourite(item), c.favourite) << c.name;
    }
    // Sorted without regard to case; the first group is selected and current.
    EXPECT_EQ(TGroupTree::TextOf(items[1]), "Checked");
    EXPECT_EQ(TGroupTree::TextOf(items[4]), "newOne");
    EXPECT_EQ(m.CurrentGroup(), "Checked");
}

TEST_F(MainWindowTest, FindAndFindNext) {
    auto& m = LoggedIn("member", {"alpha", "beta", "alphabet", "gamma"});
    // LoggedIn selects the first group, so both selection and current item are cleared and the
    // search does not start from it.
    m.Tree().clearSelection();
    m.Tree().setCurrentItem(nullptr);
    {
        BoxAnswers boxes;  // no search text yet: Find Next asks as Find a Group does
        // The typed text is trimmed and matched regardless of case, so "  ALPHA " finds "alpha".
        boxes.Then(BoxAnswers::Input("  ALPHA "));
        m.mnuItemUtilsFindNextClick();
        EXPECT_EQ(boxes.Last(), "Find a Group name: Enter a Group name (partial)");
    }
    EXPECT_EQ(Selected(m), "alpha");
    // Find Next looks after the selected item with the remembered text, so it reaches "alphabet",
    // which also contains "alpha".
    m.mnuItemUtilsFindNextClick();
    EXPECT_EQ(Selected(m), "alphabet");
    m.mnuItemUtilsFindNextClick();  // the last match: no wrap-around
    EXPECT_EQ(Selected(m), "alphabet");
    // The selection moves to the match rather than growing.
    EXPECT_EQ(m.Tree().selectedItems().size(), 1);

    m.Tree().clearSelection();  // nothing selected: nothing happens
    m.mnuItemUtilsFindNextClick();
    EXPECT_EQ(Selected(m), "");

    BoxAnswers boxes;  // the root takes part in the search
    boxes.Then(BoxAnswers::Input("memb"));
    m.mnuItemUtilsFindaGroupClick();
    EXPECT_EQ(Selected(m), "<member>");
}

TEST_F(MainWindowTest, CheckAndUncheckGroupsStartingWith) {
    auto& m = LoggedIn("member", {"Abc", "abd", "xab", "zzz"});
    // All marks are cleared first, so only the prefix command sets any.
    m.CheckAll(false);
    BoxAnswers boxes;
    // " ab " checks Abc and abd, which makes 2. xab and zzz stay unchecked, and the Ok answers the
    // information box.
    boxes.Then(BoxAnswers::Input(" ab ")).Then(BoxAnswers::Ok());
    m.CheckGroupsStartingWith(true);
    EXPECT_EQ(boxes.Last(), "Information: 2 groups are selected");
    EXPECT_TRUE(TGroupTree::IsChecked(Item(m, "Abc")));
    EXPECT_TRUE(TGroupTree::IsChecked(Item(m, "abd")));
    EXPECT_FALSE(TGroupTree::IsChecked(Item(m, "xab")));

    boxes.Then(BoxAnswers::Input("ABD")).Then(BoxAnswers::Ok());
    m.CheckGroupsStartingWith(false);
    // Unchecking reports with a trailing period, unlike checking.
    EXPECT_EQ(boxes.Last(), "Information: 1 groups are unselected.");
    EXPECT_FALSE(TGroupTree::IsChecked(Item(m, "abd")));

    // No group starts with "q", so an error box comes instead of the count.
    boxes.Then(BoxAnswers::Input("q")).Then(BoxAnswers::Ok());
    m.CheckGroupsStartingWith(true);
    EXPECT_EQ(boxes.Last(), "Error: No Groups available");

    // Invert and the favourite variants.
    m.Tree().SetFavourite(Item(m, "zzz"), true);
    // Before the invert, only Abc is checked. Afterwards Abc is off and abd, xab and zzz are on.
    // CheckFavouriteGroups(false) then unchecks the favourite zzz only.
    m.mnuItemUtilsInvertSelectionClick();
    EXPECT_FALSE(TGroupTree::IsChecked(Item(m, "Abc")));
    EXPECT_TRUE(TGroupTree::IsChecked(Item(m, "xab")));
    m.CheckFavouriteGroups(false);
    EXPECT_FALSE(TGroupTree::IsChecked(Item(m, "zzz")));
    EXPECT_TRUE(TGroupTree::IsChecked(Item(m, "xab")));
}

TEST_F(MainWindowTest, AddGroupAndDelete) {
    auto& m = LoggedIn("member", {"one", "two"});
    BoxAnswers boxes;
    // The typed name is trimmed. The new group goes under the root unchecked, is stored as ":U:N"
    // and becomes the selection.
    boxes.Then(BoxAnswers::Input("  added "));
    m.tbPlusClick();
    QTreeWidgetItem* added = Item(m, "added");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->parent(), m.Tree().Root());
    EXPECT_FALSE(TGroupTree::IsChecked(added));
    EXPECT_EQ(FindGroupState("member", "added"), ":U:N");
    EXPECT_EQ(Selected(m), "added");

    // The root cannot be deleted, and the Ok answers the error box.
    m.Tree().SelectOnly(m.Tree().Root());
    boxes.Then(BoxAnswers::Ok());
    m.ToolButton2Click();
    EXPECT_EQ(boxes.Last(), "Error: You cannot delete this Item");

    m.Tree().SelectOnly(added);
    // Cancel on the confirmation keeps the item. Deleting after Ok also removes its stored state.
    boxes.Then(BoxAnswers::Cancel());
    m.ToolButton2Click();
    EXPECT_NE(Item(m, "added"), nullptr);
    boxes.Then(BoxAnswers::Ok());
    m.ToolButton2Click();
    EXPECT_EQ(boxes.Last(), "confirmation: Do you want to delete the selected item ?.");
    EXPECT_EQ(Item(m, "added"), nullptr);
    EXPECT_EQ(FindGroupState("member", "added"), std::nullopt);

    // With nothing selected, delete shows an error instead of asking.
    m.Tree().clearSelection();
    boxes.Then(BoxAnswers::Ok());
    m.ToolButton2Click();
    EXPECT_EQ(boxes.Last(), "Error: Please select an item before trying to delete it.");
}

TEST_F(MainWindowTest, ClosingAsksThenSavesTheMarksAndTheSection) {
    // "keep" and "fav" are cached and "keep" has a stored state, while "fresh" has none.
    CacheNewGroups("member", {"keep", "fav"});
    WriteGroupState("member", "keep", "C:N:A40");
    auto& m = LoggedIn("member", {"keep", "fav", "fresh"});
    m.show();
    m.Tree().SetChecked(Item(m, "keep"), false);
    m.Tree().SetFavourite(Item(m, "fav"), true);
    m.SelectSection(SectionCode(TSection::Photos));
    WriteDLMode(SectionCode(TSection::Files));

    BoxAnswers boxes;
    boxes.Then(BoxAnswers::Cancel());
    // Cancel on the close confirmation makes close() return false and saves nothing.
    EXPECT_FALSE(m.close());
    EXPECT_EQ(FindGroupState("member", "keep"), "C:N:A40");  // nothing saved

    boxes.Then(BoxAnswers::Ok());
    EXPECT_TRUE(m.close());
    EXPECT_EQ(boxes.Last(), "Warning: Do you really want to close the application ?");
    // Unchecking "keep" edits its existing state, dropping its leading C mark and appending ":U"
    // while the rest stays. "fresh" has no state and shows as checked, so it is saved as ":C:N".
    EXPECT_EQ(FindGroupState("member", "keep"), ":N:A40:U");
    EXPECT_EQ(FindGroupState("member", "fav"), ":C:F");
    EXPECT_EQ(FindGroupState("member", "fresh"), ":C:N");
    // The section chosen in the window overwrites the DLMode written directly before the close.
    EXPECT_EQ(ReadDLMode(), SectionCode(TSection::Photos));
}

TEST_F(MainWindowTest, SectionsAndTheStoredSection) {
    WriteDLMode(SectionCode(TSection::Attachments));  // DLMode 3 reads as Files
    auto& m = Main();
    // Each click moves Files → Photos → Messages → Files, and each click stores the new section as
    // DLMode.
    EXPECT_EQ(m.Options().CurrentSection(), SectionCode(TSection::Files));
    m.tbSectionClick();
    EXPECT_EQ(m.Options().CurrentSection(), SectionCode(TSection::Photos));
    m.tbSectionClick();
    EXPECT_EQ(m.Options().CurrentSection(), SectionCode(TSection::Messages));
    EXPECT_EQ(ReadDLMode(), SectionCode(TSection::Messages));
    m.tbSectionClick();
    EXPECT_EQ(m.Options().CurrentSection(), SectionCode(TSection::Files));
}

// Each section's button shows a picture of its own, none of them another command's.
TEST_F(MainWindowTest, EachSectionHasItsOwnPicture) {
    auto& m = Main();
    auto* button = m.findChild<QToolButton*>(QStringLiteral("tbSection"));
    ASSERT_NE(button, nullptr);
    // Icons are compared as 32x32 images, so two icons built differently but drawn alike still
    // count as equal.
    auto image = [](const QIcon& icon) { return icon.pixmap(QSize(32, 32)).toImage(); };
    std::vector<QImage> others;
    // Every action with an icon counts as another command's picture.
    for (QAction* a : m.findChildren<QAction*>())
        if (!a->icon().isNull()) others.push_back(image(a->icon()));
    std::vector<QImage> sections;
    // Three clicks visit all three sections. The trace names the section from the button text.
    for (int i = 0; i < 3; ++i) {
        m.tbSectionClick();
        SCOPED_TRACE(button->text().toStdString());
        const QImage picture = image(button->icon());
        for (const QImage& other : others) EXPECT_NE(picture, other);
        for (const QImage& section : sections) EXPECT_NE(picture, section);
        sections.push_back(picture);
    }
}

// The box that asks the user to write to the maker comes at every start, not only at the first.
TEST_F(MainWindowTest, SupportBoxAtEveryStart) {
    // Each pass builds a fresh window without TSupportBox::Skipped, unlike the fixture's Main().
    // The box is waited for, since it need not come during construction.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        BoxAnswers boxes;
        boxes.Then(BoxAnswers::Ok());
        gui::TfrmYahooMain main;
        ASSERT_TRUE(WaitFor([&] { return boxes.AllUsed(); }, 10000));
        // rfind(prefix, 0) == 0 tests that the text starts with the welcome line.
        EXPECT_EQ(boxes.Last().rfind("Information: Welcome to Tessaly.", 0), 0u) << boxes.Last();
    }
}

TEST_F(MainWindowTest, MailAddressesArePercentEncodedAndGroupPagesOpen) {
    auto& m = LoggedIn("member", {"one", "two"});
    BoxAnswers boxes;
    // "&", "=", " ", "#", "%" and "?" are all encoded in the body.
    boxes.Then(BoxAnswers::Input("a&b=c #1 100%?"));
    m.mnuItemHelpReportBugClick();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0],
              "mailto:bugs@tessaly.example.org?subject=Tessaly%20-%20Youve%20Got%20a%20Bugs%21%20"
              "&body=a%26b%3Dc%20%231%20100%25%3F");
    // The suggestion's initial text alone sends nothing.
    boxes.Then(BoxAnswers::Ok());
    m.mnuItemHelpSendSuggestionClick();
    EXPECT_EQ(opened.size(), 1u);

    // The group page address is built from the group's name. With the root selected nothing is
    // opened, so the count stays at 2.
    m.Tree().SelectOnly(Item(m, "two"));
    m.OpenGroupInaBrowser1Click();
    EXPECT_EQ(opened.back(), "http://groups.yahoo.com/group/two/");
    m.Tree().SelectOnly(m.Tree().Root());
    m.OpenGroupInaBrowser1Click();  // nothing for the root
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(MainWindowTest, OtherBrowserWindowsStayOpenWhenTheMainWindowLosesFocus) {
    auto& m = Main();
    m.show();
    QWidget other;
    // A separate top-level window with a browser's title. Activation then moves from the main
    // window to it, and events are processed before the check.
    other.setWindowTitle(QStringLiteral("Windows Internet Explorer"));
    other.show();
    QApplication::setActiveWindow(&m);
    QApplication::setActiveWindow(&other);
    QApplication::processEvents();
    EXPECT_TRUE(other.isVisible());
}

// 5000 groups plus the root make 5001 items. The test has no timing check of its own;
// GuardEveryTest's limit in the test main bounds it.
TEST_F(MainWindowTest, CheckingAndFindingInALargeTreeStayQuick) {
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) names.push_back("group" + std::to_string(i));
    auto& m = LoggedIn("member", names);
    ASSERT_EQ(m.Tree().AllItems().size(), 5001u);
    BoxAnswers boxes;
    boxes.Then(BoxAnswers::Input("group4999"));
    m.mnuItemUtilsFindaGroupClick();
    EXPECT_EQ(Selected(m), "group4999");
    m.mnuItemUtilsInvertSelectionClick();
    // group0 has no stored state, so it starts checked, and the invert unchecks it.
    EXPECT_FALSE(TGroupTree::IsChecked(Item(m, "group0")));
}

}  // namespace
}  // namespace tessaly::test
