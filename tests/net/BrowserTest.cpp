#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <chrono>

#include "browser/HtmlForms.h"
#include "net/CookieStore.h"
#include "net/HttpClient.h"
#include "registry/GroupCache.h"
#include "support/SessionFixture.h"
#include "support/TestEnv.h"
#include "text/HtmlText.h"

namespace tessaly {
namespace {

class BrowserTest : public test::SessionTest {
protected:
    std::string Page() { return Session().PageBuffer->Source(); }
    // Opens the address as the workers do, keeping the page as the login steps do.
    bool Open(const std::string& address) {
        const TFetch fetch = Session().OpenURL(address);
        Session().PageBuffer = fetch.page;
        return fetch.ok;
    }
};

TEST_F(BrowserTest, FormsAreFilledAndSubmittedAsABrowserWould) {
    ASSERT_TRUE(Open("http://groupsim.control/forms"));
    ASSERT_EQ(Browser().Forms().size(), 2u);
    EXPECT_TRUE(Browser().SetFormFieldValue(" LOGIN ", "demo & co"));
    EXPECT_EQ(Browser().Forms()[0].elements[0].value, "demo & co");
    EXPECT_EQ(Browser().Forms()[1].elements[0].value, "demo & co");  // both forms' elements
    EXPECT_TRUE(Browser().SetFormCheckBox("keep", true));
    EXPECT_FALSE(Browser().SetFormFieldValue("nothing", "x"));

    // A click by value wins over an earlier element with the name.
    Session().PageBuffer = Session().ClickAndWait("go", "Send it");
    EXPECT_NE(Page().find("method=POST"), std::string::npos) << Page();
    EXPECT_NE(
        Page().find("body=login=demo+%26+co&amp;colour=blue&amp;note=a+%3Cb%3E&amp;other=Send+it"),
        std::string::npos)
        << Page();

    ASSERT_TRUE(Open("http://groupsim.control/forms"));
    Browser().SetFormCheckBox("keep", true);
    Session().PageBuffer = Session().ClickAndWait("go", "");
    EXPECT_EQ(Browser().LocationURL(),
              "http://groupsim.control/echo?login=&kind=first+%26+only&keep=y&go=Go");

    ASSERT_TRUE(Open("http://groupsim.control/forms"));
    Session().PageBuffer = Session().ClickAndWait(".save", "");  // " .SAVE " matches
    EXPECT_NE(Page().find("&amp;+.SAVE+=Save"), std::string::npos) << Page();
}

// A reader that has taken what it needs from a big page lets the browser drop its text: the
// address stays (and with it relative navigation), the forms go with the text, and the next page
// loads as ever.
TEST_F(BrowserTest, TheTextOfAPageThatWasReadCanBeLetGo) {
    ASSERT_TRUE(Open("http://groupsim.control/forms"));
    Session().PageBuffer = TPage::None();
    const std::string at = Browser().LocationURL();
    const std::size_t size = Browser().Document()->Source().size();
    ASSERT_EQ(Browser().Forms().size(), 2u);
    Browser().LetGoOfDocumentText();
    EXPECT_EQ(Browser().LocationURL(), at);
    EXPECT_EQ(Browser().Document()->Status(), 200);
    EXPECT_EQ(Browser().Document()->Source(),
              "<html><body><p>The text of this page (" + std::to_string(size) +
                  " bytes) was let go of once it had been read.</p></body></html>");
    EXPECT_TRUE(Browser().Forms().empty());
    ASSERT_TRUE(Open("http://groupsim.control/forms"));
    EXPECT_EQ(Browser().Forms().size(), 2u);
}

// A field's character reference gives valid UTF-8 whatever it names; one past Unicode's last
// code point stays as written.
TEST(FormFields, CharacterReferencesGiveValidUtf8) {
    const struct {
        const char* value;
        const char* decoded;
    } cases[] = {
        {"&#233;t&#xE9;", "\xC3\xA9t\xC3\xA9"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&#xD800;", "\xEF\xBF\xBD"},
        {"a&#56320;b",
         "a\xEF\xBF\xBD"
         "b"},
        {"&#x110000;", "&#x110000;"},
    };
    for (const auto& c : cases) {
        const auto forms =
            ParseForms(std::string("<form><input name=f value=\"") + c.value + "\"></form>");
        ASSERT_EQ(forms.size(), 1u) << c.value;
        ASSERT_EQ(forms[0].elements.size(), 1u) << c.value;
        EXPECT_EQ(forms[0].elements[0].value, c.decoded) << c.value;
        EXPECT_TRUE(IsValidUtf8(forms[0].elements[0].value)) << c.value;
    }
}

TEST_F(BrowserTest, RedirectsRefreshesHistoryAndLoops) {
    ASSERT_TRUE(
        Open("http://login.yahoo.com/config/verify?.done=http%3A//groups.yahoo.com/mygroups"));
    // The refresh led on to My Groups, which sent the signed-out browser to the login page.
    EXPECT_EQ(Browser().LocationURL().rfind("http://login.yahoo.com/config/login?.src=ygrp", 0),
              0u);
    EXPECT_FALSE(Browser().Forms().empty());
    EXPECT_FALSE(Open("http://groupsim.control/refresh-loop"));
    EXPECT_EQ(Session().PageBuffer->Failure(), "the page asked to be refreshed too often");
    ASSERT_TRUE(Open("http://groupsim.control/forms"));
    ASSERT_TRUE(Browser().CanGoBack());
    Browser().GoBack();
    EXPECT_EQ(Browser().LocationURL().rfind("http://login.yahoo.com/config/login", 0), 0u);
    EXPECT_TRUE(Browser().CanGoForward());

    Service().SetFaults(groupsim::GroupService::ParseFaults("loop=/group/Filler01/"));
    EXPECT_FALSE(Open("http://groups.yahoo.com/group/Filler01/"));
    Service().SetFaults({});
}

// The history keeps the latest pages only, and Back walks them in order.
TEST_F(BrowserTest, HistoryIsBounded) {
    const std::size_t pages = TPageBrowser::kMaxHistory + 10;
    for (std::size_t i = 0; i < pages; ++i) {
        ASSERT_TRUE(Open("http://groupsim.control/echo?page=" + std::to_string(i)));
    }
    std::size_t back = 0;
    while (Browser().CanGoBack()) {
        Browser().GoBack();
        ++back;
        EXPECT_EQ(Browser().LocationURL(),
                  "http://groupsim.control/echo?page=" + std::to_string(pages - 1 - back));
    }
    EXPECT_EQ(back, TPageBrowser::kMaxHistory - 1);
}

// A page that hangs: Stop pressed meanwhile leaves the browser idle with its old document, a new
// navigation replaces the load, and without either the time-out ends it. Each far below the
// service's hang.
TEST_F(BrowserTest, AHangingPageGivesWayToStopNavigationAndTheTimeOut) {
    Service().SetFaults(groupsim::GroupService::ParseFaults("stall=/group/Filler01/"));
    const std::string hanging = "http://groups.yahoo.com/group/Filler01/messages/1";
    auto idle = [](TPageBrowser& b) { return test::WaitFor([&] { return !b.Busy(); }, 15000); };
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Open("http://groupsim.control/forms"));
    QTimer::singleShot(100, [&] { Browser().Stop(); });
    Browser().Navigate(hanging);
    ASSERT_TRUE(idle(Browser()));
    EXPECT_EQ(Browser().LocationURL(), "http://groupsim.control/forms");
    EXPECT_EQ(Browser().Forms().size(), 2u);

    QTimer::singleShot(100, [&] { Browser().Navigate("http://groupsim.control/echo?x=1"); });
    Browser().Navigate(hanging);
    ASSERT_TRUE(idle(Browser()));
    EXPECT_EQ(Browser().LocationURL(), "http://groupsim.control/echo?x=1");
    EXPECT_FALSE(Browser().NavigationFailed());

    TPageBrowser impatient(nullptr, 1);
    impatient.Navigate(hanging);
    ASSERT_TRUE(idle(impatient));
    EXPECT_TRUE(impatient.NavigationFailed());
    EXPECT_NE(impatient.DocumentSource().find("cannot be displayed"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    Service().SetFaults({});
}

TEST_F(BrowserTest, FormLoginLeavesCookiesForDownloads) {
    ASSERT_TRUE(LoggedIn());  // the form login, with the outcome Ok
    EXPECT_EQ(Session().FailedLogins(), 0);
    EXPECT_EQ(Session().CurrentLocation(), "http://groups.yahoo.com/mygroups");

    THttpClient client;
    client.SetURL("http://groups.yahoo.com/group/DemoGroup/attach/6/photo6.jpg");
    ASSERT_TRUE(client.Get()) << client.StatusText;
    EXPECT_EQ(client.BodyText(), groupsim::FileContent(kSeed, "DemoGroup/attach/6/photo6.jpg"));

    // The form login ticks "keep me signed in": the end of the browser session drops the
    // session cookie and keeps the persistent one, which also survives a restart.
    const std::string before = TCookieStore::Instance().CookieHeader("http://groups.yahoo.com/");
    EXPECT_NE(before.find("Y="), std::string::npos);
    Session().EndBrowserSession();
    const std::string after = TCookieStore::Instance().CookieHeader("http://groups.yahoo.com/");
    EXPECT_EQ(after.rfind("T=", 0), 0u);
    EXPECT_EQ(after.find("Y="), std::string::npos);
    EXPECT_EQ(
        TCookieStore(TCookieStore::Instance().FileName()).CookieHeader("http://groups.yahoo.com/"),
        after);
}

TEST_F(BrowserTest, FailedLoginsCountAndTheDirectLoginStepsIn) {
    Session().SetUserName(test::kDemoUser);
    Session().SetPassword("wrong");
    EXPECT_FALSE(Session().FormLogin());
    EXPECT_EQ(Session().LoginOutcome(), dsError);
    EXPECT_EQ(Session().FailedLogins(), 1);
    EXPECT_FALSE(Session().FormLogin());
    EXPECT_EQ(Session().FailedLogins(), 2);

    // A login form whose field names changed: the form login fails, the direct login succeeds.
    Options().strAutoLoginUserName = "username";
    Session().SetPassword(test::kDemoPassword);
    EXPECT_TRUE(Session().FormLogin());
    EXPECT_EQ(Session().FailedLogins(), 0);
    EXPECT_EQ(Session().CurrentLocation().find("login.yahoo"), std::string::npos);
}

TEST_F(BrowserTest, MyGroupsAcrossThreePages) {
    ASSERT_TRUE(LoggedIn());
    std::vector<std::string> names{"stale"};
    Session().GetMyGroups(names);
    EXPECT_EQ(names.size(), 23u);
    EXPECT_EQ(names.front(), "AdultGroup");
    EXPECT_NE(std::find(names.begin(), names.end(), "mixedcasegroup"), names.end());
    EXPECT_NE(std::find(Ui().status.begin(), Ui().status.end(), "Getting Mygroups page 3 of 3"),
              Ui().status.end());
}

TEST(MyGroupsRules, NamesAndPageCounts) {
    const std::string page =
        "<a href=\"/group/alpha?yguid=1\">a</a><a href=\"/group/Alpha/messages?x=1\">b</a>"
        "<a href=\"/group/beta.example?x\">c</a><a "
        "href=\"http://groups.yahoo.com/group/gamma?x\">d</a>"
        "<a href=\"/group/delta\">no query</a><a href=\"/group/ epsilon ?x\">e</a>"
        "<a href=\"/mygroups?sort=n&order=a&page=2\">2</a><a "
        "href=\"/mygroups?sort=n&order=a&page=5\">5</a>"
        "<a href=\"/mygroups?sort=n&amp;page=3\">3</a>";
    EXPECT_EQ(TMemberSession::ExtractGroupNames(page),
              (std::vector<std::string>{"alpha", "epsilon"}));
    EXPECT_EQ(TMemberSession::FindMyGroupsPageCount(page, '&'), 5);
    EXPECT_EQ(
        TMemberSession::FindMyGroupsPageCount("<a href=\"/mygroups?sort=n&amp;page=7\">7</a>", '&'),
        -1);
    EXPECT_EQ(
        TMemberSession::FindMyGroupsPageCount("<a href=\"/mygroups?sort=n&amp;page=7\">7</a>", ';'),
        7);
    EXPECT_EQ(TMemberSession::FindMyGroupsPageCount("<a href=\"/group/x?page=9\">x</a>", '&'), -1);
}

TEST_F(BrowserTest, LoginCommandMessagesAndTheCacheChoice) {
    Ui().confirm = false;
    Ui().answerUser = "";
    TLoginResult cancelled = Session().RunLoginCommand();
    EXPECT_FALSE(cancelled.attempted);
    ASSERT_EQ(Ui().messages.size(), 2u);
    EXPECT_EQ(Ui().messages[0].rfind("plain: You have choosen to cancel the AutoLogin.", 0), 0u);
    EXPECT_EQ(Ui().messages[1], "Warning: Please enter a valid User Name");
    EXPECT_EQ(Ui().boxCaption, "Yahoo Login.");
    EXPECT_FALSE(Ui().plainMode);

    Ui().messages.clear();
    Ui().confirm = true;
    Ui().answerUser = "me@example.com";
    EXPECT_FALSE(Session().RunLoginCommand().attempted);
    EXPECT_EQ(Ui().messages,
              std::vector<std::string>{
                  "Warning: You should not enter Email Address Here. Please Enter your UserID"});
    Service().ClearLog();
    EXPECT_TRUE(Service().Log().empty());  // no page was loaded

    Ui().messages.clear();
    Ui().answerUser = " demo_member ";
    TLoginResult first = Session().RunLoginCommand();
    ASSERT_TRUE(first.loggedIn);
    EXPECT_EQ(first.names.size(), 23u);
    EXPECT_EQ(LoadCachedGroupNames("demo_member").size(), 23u);  // cached for the next time
    EXPECT_EQ(Session().UserName(), "demo_member");

    // With the cache ticked and a filled cache, no My Groups page is fetched.
    Service().ClearLog();
    TLoginResult second = Session().RunLoginCommand();
    EXPECT_EQ(second.names.size(), 23u);
    for (const auto& e : Service().Log())
        EXPECT_EQ(e.path.find("/mygroups?"), std::string::npos) << e.path;

    Ui().answerPassword = "wrong";
    TLoginResult failed = Session().RunLoginCommand();
    EXPECT_FALSE(failed.loggedIn);
    EXPECT_EQ(Session().FailedLogins(), 1);
    EXPECT_EQ(Ui().messages.back(),
              "Error: Login Error : Please check your Login and password.Please click Ok to check "
              "the correct Login "
              "parameters from the Help Website.");
}

// A member of no group: the login is over all the same, so the status says "Ready..." before
// the box that offers to add a group.
TEST_F(BrowserTest, LoginThatFindsNoGroupEndsReady) {
    Ui().answerUser = "new_member";
    Ui().answerPassword = "new-pass";
    const TLoginResult result = Session().RunLoginCommand();
    ASSERT_TRUE(result.loggedIn);
    EXPECT_TRUE(result.names.empty());
    EXPECT_TRUE(result.addGroupWanted);
    const auto& s = Ui().status;
    const auto ready = std::find(s.begin(), s.end(), "panel1: Ready...");
    EXPECT_NE(ready, s.end());
    EXPECT_EQ(std::find(ready, s.end(), "panel1: Working"), s.end());
    EXPECT_NE(std::find(s.begin(), s.end(), "panel0: Groups :0"), s.end());
    EXPECT_EQ(Ui().messages.back(),
              "Error: Unable to Get Groups. Please Click the plus (+) button and add your group "
              "name");
}

}  // namespace
}  // namespace tessaly
