/*
 * Tests the console window that follows a page browser, and the login box signing in against a
 * simulated service. ConsoleTest drives a TPageBrowser directly and polls FollowBrowser until the
 * console's address shows the new page, then checks that the address and source match the
 * browser's. LoginThroughTheBoxTest starts the simulated service as a separate program before each
 * test, then answers the login box with wrong credentials and later with right ones. It checks the
 * failed-login count and the group tree filled from the cached group names.
 */
#include <gtest/gtest.h>

#include "browser/PageBrowser.h"
#include "gui/MainWindowFixture.h"
#include "gui/SimServiceFixture.h"
#include "gui/TGroupTree.h"
#include "gui/TfrmYahooBrowser.h"
#include "registry/GroupCache.h"
#include "support/SimFixture.h"

namespace tessaly::test {
namespace {

class ConsoleTest : public SimServiceTest {};

TEST_F(ConsoleTest, FollowsANavigation) {
    TPageBrowser browser;
    gui::TfrmYahooBrowser console(browser);
    EXPECT_EQ(console.windowTitle(), "Console - Tessaly");
    EXPECT_FALSE(console.actBack->isEnabled());
    browser.Navigate("http://groups.yahoo.com/group/DemoGroup/");
    // FollowBrowser sits inside the poll because the console takes the browser's state only when
    // asked, and the navigation finishes on its own time, here within 20 seconds.
    ASSERT_TRUE(WaitFor(
        [&] {
            console.FollowBrowser();
            return console.AddressText().contains(QStringLiteral("DemoGroup"));
        },
        20000));
    EXPECT_EQ(console.AddressText().toStdString(), browser.LocationURL());
    EXPECT_EQ(console.SourceText().toStdString(), browser.DocumentSource());
    browser.Navigate("http://groups.yahoo.com/mygroups");
    ASSERT_TRUE(WaitFor(
        [&] {
            console.FollowBrowser();
            return console.AddressText().contains(QStringLiteral("mygroups"));
        },
        20000));
    // Back becomes enabled only once a previous page exists, here the DemoGroup page.
    EXPECT_TRUE(console.actBack->isEnabled());

    // A page whose text the engine let go of shows as the engine's note, at its own address.
    browser.LetGoOfDocumentText();
    console.FollowBrowser();
    EXPECT_TRUE(console.AddressText().contains(QStringLiteral("mygroups")));
    EXPECT_TRUE(
        console.SourceText().contains(QStringLiteral("was let go of once it had been read")))
        << console.SourceText().toStdString();
}

// Signs in through the login box against the simulated service running as its own program.
class LoginThroughTheBoxTest : public SimProcessTest {
protected:
    void SetUp() override {
        SimProcessTest::SetUp();
        // The service must be running before any test body opens the login box.
        StartService();
    }
};

TEST_F(LoginThroughTheBoxTest, FillsTheTreeFromMyGroups) {
    auto& m = Main();
    m.show();
    BoxAnswers boxes;
    // The wrong credentials are answered first, and Cancel answers the next box the failed login
    // leads to, so the command ends without a second try.
    boxes.Then(BoxAnswers::Login("wrong_member", "nope", true)).Then(BoxAnswers::Cancel());
    m.mnuItemLoginClick();
    EXPECT_EQ(boxes.Last().rfind("Error: Login Error", 0), 0u) << boxes.Last();
    EXPECT_FALSE(m.LoggedIn());
    EXPECT_EQ(m.Session().FailedLogins(), 1);

    boxes.Then(BoxAnswers::Login("demo_member", "tessaly-demo", true));
    m.mnuItemLoginClick();
    ASSERT_TRUE(m.LoggedIn()) << boxes.Last();
    const auto cached = LoadCachedGroupNames("demo_member");
    ASSERT_FALSE(cached.empty());
    const auto items = m.Tree().AllItems();
    // One item per cached group plus the root item naming the member: three cached groups would
    // give four items.
    ASSERT_EQ(items.size(), cached.size() + 1);
    EXPECT_EQ(gui::TGroupTree::TextOf(items[0]), "<demo_member>");
    EXPECT_EQ(m.StatusPanel(0).toStdString(), "Groups :" + std::to_string(cached.size()));
    // The successful login resets the count, which was 1 after the failed attempt.
    EXPECT_EQ(m.Session().FailedLogins(), 0);
    EXPECT_TRUE(m.isEnabled());  // the progress dialog gave the window back
    EXPECT_TRUE(boxes.AllUsed());
}

}  // namespace
}  // namespace tessaly::test
