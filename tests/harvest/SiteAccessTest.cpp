/*
 * Checks the site-access rules shared by the group site classes against a fake owner that serves
 * queued or fixed pages: the country prefix and group-name case, how message numbers are found in
 * links, file-type filters, date prefixes, group names in mail addresses, outside links, the
 * handling of throttled and failed fetches, and the message-row report rules. FakeOwner records
 * each fetched address and each throttle wait, so tests can check the retry schedule without
 * sleeping. Most tests reuse one site object across steps, so state set early, such as the group
 * name's case, carries into later assertions.
 */
#include <gtest/gtest.h>

#include <deque>

#include "harvest/site/YahooAttachmentDownload.h"
#include "harvest/workers/ProgressReports.h"
#include "settings/DownloadOptions.h"
#include "support/TestEnv.h"
#include "text/TextUtils.h"

namespace tessaly {
namespace {

// A site owner that serves fixed pages and reports a fixed browser location.
class FakeOwner : public ISiteOwner {
public:
    // Queued answers are served first and removed; once the queue is empty, every fetch returns a
    // 200 page at the fixed location. Each address is recorded so a test can count how often the
    // site asked.
    TFetch BrowserFetch(const std::string& url) override {
        fetched.push_back(url);
        if (!answers.empty()) {
            TFetch next = answers.front();
            answers.pop_front();
            return next;
        }
        return {true, MakePage(location, 200, page)};
    }
    std::deque<TFetch> answers;  // served first, in order
    bool BrowserClickElement(const std::string&, const std::string&) override { return true; }
    std::string BrowserLocation() override { return location; }
    // Records the requested seconds and returns at once, so a retry chain of waits such as 60, 120
    // and 240 runs instantly and can be compared afterwards.
    bool WaitThrottled(int seconds) override {
        waits.push_back(seconds);
        return true;
    }
    std::vector<int> waits;
    std::string page;
    std::string location;
    std::vector<std::string> fetched;
};

// A page with the given source.
const TPage& P(const std::string& source) {
    // Never cleared, so every page lives until the process ends; the returned reference points at
    // the object held by the smart pointer, so it stays valid even when the vector grows.
    static std::vector<TPagePtr> kept;  // alive for the test's assertions
    kept.push_back(MakePage("", 200, source));
    return *kept.back();
}

class SiteAccessTest : public test::TempHomeTest {
protected:
    TYahooDownloadOptions options_;
    FakeOwner owner_;
};

TEST_F(SiteAccessTest, MessageLinksPrefixAndNameCase) {
    TYahooBase site(owner_, "mygroup", "u", "p", options_, false);
    // A host starting with "uk." gives that prefix; the bare host on the next step resets it to
    // empty.
    owner_.location = "http://uk.groups.yahoo.com/group/mygroup/messages/1";
    site.DetectCountryPrefix();
    EXPECT_EQ(site.CountryPrefix(), "uk.");
    owner_.location = "http://groups.yahoo.com";
    site.DetectCountryPrefix();
    EXPECT_EQ(site.CountryPrefix(), "");

    const std::string page =
        "<a href=\"/group/MyGroup/message/12\">x</a><a href=\"/group/mygroup/message/5\">y</a>"
        "<a href=\"/group/mygroup/message/12?x=1\">q</a>"
        "<a href=\"http://groups.yahoo.com/group/mygroup/message/9\">z</a>";
    // The site was built with "mygroup"; it takes the page's spelling "MyGroup", which MessageURL
    // and FilesRootKey then use.
    site.FixGroupNameCase(P(page));
    EXPECT_EQ(site.GroupName(), "MyGroup");
    site.FindFirstMessage(P(page));
    site.FindLastMessage(P(page));
    // Of the linked numbers 12, 5 and 9, the lowest and highest are kept; the link with "?x=1" is
    // not counted, as the next test shows.
    EXPECT_EQ(site.FirstMessage(), 5);
    EXPECT_EQ(site.LastMessage(), 12);
    EXPECT_EQ(site.MessageURL(7), "http://groups.yahoo.com/group/MyGroup/message/7");
    EXPECT_EQ(site.FilesRootKey(), "GROUPS.YAHOO.COM/GROUP/MYGROUP/FILES/");

    const std::string links =
        "<a href=\"/group/MyGroup/message/5\">a</a><a href=\"/group/MyGroup/message/9\">b</a>"
        "<a href=\"/group/MyGroup/message/12\">c</a><a href=\"/group/MyGroup/message/40\">d</a>";
    // Gives the smallest linked number above 9, here 12; with no higher link it returns 9 itself,
    // and a page with no message links gives -1.
    EXPECT_EQ(site.NextMessageNumber(9, P(links)), 12);
    EXPECT_EQ(site.NextMessageNumber(9, P("<a href=\"/group/MyGroup/message/5\">a</a>")), 9);
    EXPECT_EQ(site.NextMessageNumber(9, P("")), -1);
    EXPECT_TRUE(site.PageLinksToMessage(40, P(links)));
    EXPECT_FALSE(site.PageLinksToMessage(41, P(links)));
}

// Every written form of a link, made absolute against the group's host, is read for a message
// number; a message link to the page itself marks an intermediate page.
TEST_F(SiteAccessTest, MessageLinksInEveryWrittenForm) {
    struct Case {
        const char* href;
        int number;       // the message number it gives, -1 for none
        bool linksToSix;  // whether it is the address of message 6
    };
    const Case cases[] = {
        {"/group/MyGroup/message/6", 6, true},
        {"group/mygroup/MESSAGE/6", 6, true},  // relative, any letter case
        {"http://GROUPS.yahoo.com/group/MyGroup/message/6", 6, true},
        {"http://uk.groups.yahoo.com/group/MyGroup/message/6", -1, false},  // another site
        {"/group/MyGroup/message/6?x=1", -1, false},
        {"/group/MyGroup/message/", -1, false},
        {"/redirect?to=http://groups.yahoo.com/group/MyGroup/message/8", 8, false},
        {"/group/OtherGroup/message/6", -1, false},
        {"/", -1, false},
        {"", -1, false},
    };
    // One site serves every case, so each FindFirstMessage must overwrite the previous result,
    // including with -1.
    TYahooBase site(owner_, "MyGroup", "u", "p", options_, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.href);
        const std::string page = std::string("<a href=\"") + c.href + "\">x</a>";
        site.FindFirstMessage(P(page));
        EXPECT_EQ(site.FirstMessage(), c.number);
        EXPECT_EQ(site.PageLinksToMessage(6, P(page)), c.linksToSix);
    }
}

TEST_F(SiteAccessTest, LinkFilters) {
    TYahooBase site(owner_, "g", "u", "p", options_, false);
    std::vector<std::string> links{"a/b.jpg", "a/c.unknown", "a/d.exe"};
    // With the default options an unknown extension is kept and only the blocked one is dropped;
    // after the option below is cleared on options_, the same site keeps only known extensions, so
    // the option is read at call time.
    site.FilterLinksByExtension(links);
    EXPECT_EQ(links, (std::vector<std::string>{"a/b.jpg", "a/c.unknown"}));
    options_.boolDownloadAllFiles = false;
    links = {"a/b.jpg", "a/c.unknown", "a/d.exe"};
    site.FilterLinksByExtension(links);
    EXPECT_EQ(links, std::vector<std::string>{"a/b.jpg"});
    // An executable extension in any case, a trailing dot with nothing after it, and an HTML page
    // count as blocked; no extension at all does not.
    for (const char* blocked : {"x/file.Exe", "x/file.", "x/page.HTM"})
        EXPECT_TRUE(TYahooBase::IsBlockedFileType(blocked)) << blocked;
    for (const char* fine : {"x/file", "x/file.zip"})
        EXPECT_FALSE(TYahooBase::IsBlockedFileType(fine)) << fine;
    EXPECT_TRUE(TYahooBase::HasExtension("jpg", "x/a.JPG"));
}

TEST_F(SiteAccessTest, DatePrefixes) {
    struct Case {
        const char* page;
        const char* prefix;
    };
    // Month, day, year, hour, minute and AM or PM each become an underscore-wrapped field; an
    // empty or unreadable date gives "___", and a page with no "Date:" gives nothing.
    for (const Case& c : {Case{"x Date:</b>Tue Dec 14, 2004 9:05 pm<br>", "_12__14__2004_9_05_PM_"},
                          Case{"Date:<b>Mon Jan 3, 2005 10:23 am</b>", "_01__03__2005_10_23_AM_"},
                          Case{"Date:</b><br>", "___"}, Case{"Date:</b>Someday soon<br>", "___"},
                          Case{"no date here", ""}}) {
        EXPECT_EQ(TYahooAttachmentDownload::MessageDatePrefix(c.page), c.prefix) << c.page;
    }
}

TEST_F(SiteAccessTest, GroupNamesFromMailAddresses) {
    const std::string page =
        "mygroup-owner@yahoogroups.com, my-group-unsubscribe@yahoogroups.com "
        "post: Hikers.Club@yahoogroups.com; x@yahoogroups_com ; @yahoogroups.com; "
        "<b>CAPS@YAHOOGROUPS.COM</b> mygroup@yahoogroups.com";
    // Names come out in page order with duplicates kept; the address with an empty name and the
    // one written in capitals give nothing.
    EXPECT_EQ(TYahooAttachmentDownload::GetValidYahooGroupNamesFrom(page),
              (std::vector<std::string>{"mygroup", "my-group", "Hikers.Club", "x", "mygroup"}));
    // A large page with no address at all is a linear scan.
    EXPECT_TRUE(
        TYahooAttachmentDownload::GetValidYahooGroupNamesFrom(std::string(2000000, 'a') + "@")
            .empty());
}

TEST_F(SiteAccessTest, OutsideLinksSkipIgnoredSites) {
    TYahooAttachmentDownload site(owner_, 0, 0, false, options_, "p", "u", "g");
    std::vector<std::string> links;
    // Relative links, mailto links and links to rd.yahoo.com, matched in any letter case, are left
    // out; only the outside page remains.
    site.ExtractOtherLinks(
        "<a href=\"/local\">a</a><a href=\"MAILTO:x@y.z\">b</a>"
        "<a href=\"http://RD.YAHOO.COM/x\">c</a><a href=\"http://www.example.org/\">d</a>",
        links);
    EXPECT_EQ(links, std::vector<std::string>{"http://www.example.org/"});
}

// A throttled answer is waited out with growing waits and never taken for the page; an error
// answer or a failed load is a failure that says why.
TEST_F(SiteAccessTest, ThrottledErrorAndFailedFetches) {
    TYahooBase site(owner_, "g", "u", "p", options_, false);
    const std::string title =
        "<html><head><title>Yahoo! - 999 Unable to process request at "
        "this time -- error 999</title></head></html>";
    const TFetch by999{true, MakePage("", 999, title)};
    const TFetch byTitle{true, MakePage("", 200, title)};
    const TFetch good{true, MakePage("", 200, "the page")};
    TPagePtr page;

    // Both a 999 status and a 200 page with the 999 title count as throttled, giving waits of 60
    // and then 120 seconds before the good page.
    owner_.answers = {by999, byTitle, good};
    EXPECT_EQ(site.FetchPage("http://h/p", page), dsOk);
    EXPECT_EQ(page->Source(), "the page");
    EXPECT_EQ(owner_.waits, (std::vector<int>{60, 120}));

    owner_.waits.clear();
    owner_.fetched.clear();
    // After six throttled answers in a row the fetch gives up with five doubling waits; the
    // seventh queued answer is never asked for.
    owner_.answers = {by999, by999, by999, by999, by999, by999, good};
    EXPECT_EQ(site.FetchPage("http://h/p", page), dsError);
    EXPECT_EQ(owner_.fetched.size(), 6u);
    EXPECT_EQ(owner_.waits, (std::vector<int>{60, 120, 240, 480, 960}));
    EXPECT_EQ(site.LastFailure(), "throttled by the service 6 times in a row (http://h/p)");

    // A message that talks about the error is a message.
    owner_.answers = {{true, MakePage("", 200, "<title>Re: error 999 Unable to process</title>")}};
    EXPECT_EQ(site.FetchPage("http://h/p", page), dsOk);

    // Any other error status fails at once with that status and the address in the reason; a
    // failed load passes on its own reason.
    owner_.answers = {{true, MakePage("", 503, "busy")}};
    EXPECT_EQ(site.FetchPage("http://h/p", page), dsError);
    EXPECT_EQ(site.LastFailure(), "the service answered 503 (http://h/p)");
    owner_.answers = {{false, MakePage("", 0, "x", "no answer from the service within 9 s")}};
    EXPECT_EQ(site.FetchPage("http://h/p", page), dsError);
    EXPECT_EQ(site.LastFailure(), "no answer from the service within 9 s (http://h/p)");
}

TEST(MessageRows, ReportRules) {
    TMessageRows rows({"a", "b"});
    // A starting report shows "unknown" as sender, position "0" and picture 3.
    rows.Apply(TGroupReport{1, 0, 0, 0, 0, 0, dsStarting, {}});
    EXPECT_EQ(rows.Rows()[1].from, "unknown");
    EXPECT_EQ(rows.Rows()[1].position, "0");
    EXPECT_EQ(rows.Rows()[1].picture, 3);
    rows.Apply(TGroupReport{1, 5, 9, 7, 3, 0, dsCompleted, {}});
    EXPECT_EQ(rows.Rows()[1].filesFound, "3");
    // Once dsCompleted has set picture 1, this status leaves it unchanged.
    rows.Apply(TGroupReport{1, 5, 9, 9, -1, 0, dsWrongPassword, {}});
    EXPECT_EQ(rows.Rows()[1].filesFound, "3");  // -1 keeps the cell
    EXPECT_EQ(rows.Rows()[1].picture, 1);       // and this status keeps the picture
    EXPECT_EQ(rows.Rows()[1].status, "Wrong Password");
    rows.Apply(TGroupReport{0, 1, 2, 1, 0, 0, dsError, "the service answered 503"});
    EXPECT_EQ(rows.Rows()[0].reason, "the service answered 503");
    rows.Apply(TGroupReport{0, 1, 2, 1, 0, 0, dsNotAvailable, {}});
    // The next report without a reason clears it, dsNotAvailable shows picture 2, and Current
    // follows the row of the latest report.
    EXPECT_EQ(rows.Rows()[0].reason, "");  // a reason belongs to the report that gave it
    EXPECT_EQ(rows.Rows()[0].picture, 2);
    EXPECT_EQ(rows.Current(), 0);
}

}  // namespace
}  // namespace tessaly
