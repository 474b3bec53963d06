// Conversations: the subject as they compare it, how messages gather (a reply link, else the
// subject within the time window), the text of a message with its quotes folded, and text of a
// saved page that must not reorder or hide what is around it.
#include <gtest/gtest.h>

#include <map>

#include "archive/ConversationPages.h"
#include "archive/Conversations.h"
#include "archive/SiteText.h"

namespace tessaly {
namespace {

using archive::ConversationSubject;
using archive::TCatalogEntry;

TEST(ConversationSubjectTest, PrefixesTagsCaseAndBlanksAreTakenOff) {
    const struct {
        const char* subject;
        const char* expected;
    } cases[] = {
        {"Hello World", "hello world"},
        {"Re: Hello World", "hello world"},
        {"RE: re:Re :  Hello   World ", "hello world"},
        {"RE[2]: Hello", "hello"},
        {"Re(3): Hello", "hello"},
        {"Re^2: Hello", "hello"},
        {"Fwd: Fw: FWD: Hello", "hello"},
        {"AW: SV: VS: WG: Antw: Hello", "hello"},
        {"[DemoGroup] Re: [DemoGroup] Hello", "hello"},
        {"Re: [Walkers] Fwd: Hello (fwd)", "hello"},
        {"Re\xEF\xBC\x9A \xE4\xBC\x9A\xE8\xAD\xB0", "\xE4\xBC\x9A\xE8\xAD\xB0"},  // wide colon
        // Words that only begin like a prefix, or a prefix without its colon, stay.
        {"Reading list", "reading list"},
        {"Re Hello", "re hello"},
        {"Return: of the walk", "return: of the walk"},
        {"Re[x]: Hello", "re[x]: hello"},
        {"[unclosed tag", "[unclosed tag"},
        {"Re:", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ConversationSubject(c.subject), c.expected) << c.subject;
}

TMessageDate Day(int day, int month = 1) {
    TMessageDate d;
    d.year = 2005;
    d.month = month;
    d.day = day;
    d.hour = 12;
    return d;
}

TCatalogEntry Entry(std::int64_t number, std::optional<std::string> subject,
                    std::optional<TMessageDate> date, std::string author = "Ann") {
    TCatalogEntry e;
    e.number = number;
    e.subject = std::move(subject);
    e.date = date;
    e.author = std::move(author);
    return e;
}

TEST(GatherConversationsTest, ReplyLinksThenSubjectWithinTheGap) {
    std::vector<TCatalogEntry> entries = {
        Entry(1, "Walk on Sunday", Day(1)),
        Entry(2, "Re: Walk on Sunday", Day(3), "Bob"),
        Entry(3, "Maps", Day(4)),
        // Its subject is another, but it names message 3 as the one it answers.
        Entry(4, "Where are the maps?", Day(5), "Cid"),
        Entry(5, "RE: [Walkers] walk on  sunday", Day(1, 2), "Cid"),  // 29 days after 2
        Entry(6, "Re: Walk on Sunday", Day(20, 3)),    // 47 days later: a new conversation
        Entry(7, "Re: Walk on Sunday", std::nullopt),  // no date: the latest of its subject
        Entry(8, "Re:", Day(21, 3)),                   // nothing left of it: alone
        Entry(9, "Re:", Day(21, 3)),
    };
    TCatalogEntry purged = Entry(10, "Maps", Day(5));
    purged.purged = true;
    entries.push_back(purged);
    std::vector<archive::TConversationMessage> input;
    for (const TCatalogEntry& e : entries) input.push_back({&e, std::nullopt});
    input[3].replyTo = 3;
    input[8].replyTo = 99;  // a message not saved: the subject decides

    const auto all = archive::GatherConversations(input);
    std::map<std::int64_t, std::vector<std::int64_t>> byId;
    for (const auto& c : all) byId[c.id] = c.numbers;
    const std::map<std::int64_t, std::vector<std::int64_t>> expected = {
        {1, {1, 2, 5}}, {3, {3, 4}}, {6, {6, 7}}, {8, {8}}, {9, {9}}};
    EXPECT_EQ(byId, expected);

    // Newest first; the people in the order they first wrote; the first and last dates.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].id, 9);  // the same day as 8, a higher number
    EXPECT_EQ(all[1].id, 8);
    EXPECT_EQ(all[2].id, 6);
    EXPECT_EQ(all[3].id, 1);
    EXPECT_EQ(all[4].id, 3);
    EXPECT_EQ(all[3].people, (std::vector<std::string>{"Ann", "Bob", "Cid"}));
    EXPECT_EQ(all[3].subject, "Walk on Sunday");
    EXPECT_EQ(all[3].first->ShortText(), Day(1).ShortText());
    EXPECT_EQ(all[3].last->ShortText(), Day(1, 2).ShortText());

    const archive::TConversationIndex index(all);
    EXPECT_EQ(index.Of(5), 1);
    EXPECT_EQ(index.Of(7), 6);
    EXPECT_EQ(index.Of(10), 0);  // deleted: in none
    EXPECT_EQ(index.Of(42), 0);
}

TEST(MessageTextTest, QuotesAreFoldedAndTheServiceLinesLeftOut) {
    const std::string body =
        "\r\nI agree.\r\n"
        "> you wrote\r\n"
        "  >> and before\r\n"
        "Me too, & <more>.\r\n"
        "------------------------ Yahoo! Groups Sponsor ---------------------~-->\r\n"
        "Buy now\r\n"
        "--------------------------------------------------------------------~->\r\n"
        "Bye\r\n"
        "\r\n"
        "--- In Walkers@yahoogroups.com, \"Bob\" <bob@...> wrote:\r\n"
        "Shall we walk?\r\n"
        "\r\n"
        "Yahoo! Groups Links\r\n"
        "http://groups.yahoo.com/group/Walkers/\r\n";
    EXPECT_EQ(archive::MessageTextHtml(body),
              "<div class=\"text\">I agree."
              "<details><summary>Quoted text (2 lines)</summary>&gt; you wrote\n"
              "  &gt;&gt; and before</details>"
              "Me too, &amp; &lt;more&gt;.\nBye\n"
              "<details><summary>Quoted text (2 lines)</summary>--- In Walkers@yahoogroups.com, "
              "&quot;Bob&quot; &lt;bob@...&gt; wrote:\nShall we walk?</details></div>");
    EXPECT_EQ(archive::MessageTextHtml(""), "<div class=\"text\"></div>");
}

TEST(ConversationListTest, PagedWithTheLinksNearThePageOnly) {
    std::vector<archive::TConversation> all(1500);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i].id = static_cast<std::int64_t>(i + 1);
        all[i].numbers = {all[i].id};
        all[i].subject = "Walk " + std::to_string(i + 1);
    }
    archive::TGroupSummary group;
    group.name = "Walkers";
    const std::string page = archive::ConversationListPage(group, all, 7);
    EXPECT_NE(page.find("<a href=\"conversations.html\">1</a> <span>&hellip;</span> <a "
                        "href=\"conversations-3.html\">3</a>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<span>8</span>"), std::string::npos);
    EXPECT_NE(page.find("13</a> <span>&hellip;</span> <a href=\"conversations-15.html\">15</a>"),
              std::string::npos);
    EXPECT_EQ(page.find("conversations-2.html"), std::string::npos);
    EXPECT_EQ(page.find("conversations-14.html"), std::string::npos);
    // Its hundred conversations, 701 to 800 in the list's order.
    EXPECT_NE(page.find("<bdi>Walk 701</bdi>"), std::string::npos);
    EXPECT_NE(page.find("<bdi>Walk 800</bdi>"), std::string::npos);
    EXPECT_EQ(page.find("<bdi>Walk 801</bdi>"), std::string::npos);
    EXPECT_EQ(archive::ConversationListPage(group, {}, 0).find("pager"), std::string::npos);
}

TEST(IsolatedTextTest, OverridesAreDroppedAndControlsShown) {
    // "abc" + RIGHT-TO-LEFT OVERRIDE + "gpj.exe" + POP + a bell + a tab.
    EXPECT_EQ(archive::IsolatedText("abc\xE2\x80\xAEgpj.exe\xE2\x80\xAC\x07\tx"),
              "<bdi>abcgpj.exe\xE2\x90\x87\tx</bdi>");
    EXPECT_EQ(archive::IsolatedText("\xE2\x81\xA6<b>\x7F"), "<bdi>&lt;b&gt;\xE2\x90\xA1</bdi>");
    // Hebrew is kept as it is: the <bdi> is what keeps it in its place.
    EXPECT_EQ(archive::IsolatedText("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"),
              "<bdi>\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D</bdi>");
}

}  // namespace
}  // namespace tessaly
