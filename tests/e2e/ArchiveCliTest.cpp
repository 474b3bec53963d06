// End to end: the demo groups' four sections downloaded by tessaly-cli from the simulated
// service, the archive built over them, and its pages opened in headless Chromium: a link
// followed from the top page down to a saved message and, through the group's conversations, to
// a message's attachment, and a search for a word that exactly two
// messages hold, a phrase, an author's messages and a Japanese word of a page saved in Shift_JIS,
// each result with its excerpt and the words marked. Also the mbox export of a group.
#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <regex>
#include <set>

#include "support/CliFixture.h"
#include "support/MessagePages.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChromium = "/usr/bin/chromium";

class ArchiveCliTest : public test::CliSectionTest {
protected:
    // The page at `file` (with `query`) as Chromium has it once its scripts ran.
    std::string Dom(const std::string& file, const std::string& query = "") {
        const test::CliRun run =
            test::RunCli("/usr/bin/timeout",
                         {"120", kChromium, "--headless", "--no-sandbox", "--disable-gpu",
                          "--user-data-dir=" + Dir() + "chromium", "--virtual-time-budget=10000",
                          "--dump-dom", "file://" + file + query},
                         "");
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }
    // The targets of the page's links, resolved against the page's folder.
    static std::vector<std::string> Links(const std::string& page, const std::string& dom) {
        std::vector<std::string> links;
        static const std::regex href("<a [^>]*href=\"([^\"#?]+)\"");
        const fs::path folder = fs::path(page).parent_path();
        for (auto it = std::sregex_iterator(dom.begin(), dom.end(), href);
             it != std::sregex_iterator(); ++it) {
            const std::string target = (*it)[1];
            if (target.find(':') != std::string::npos) continue;
            links.push_back((folder / target).lexically_normal().string());
        }
        return links;
    }
    // The results of a search page: "GROUP#NUMBER" in the order shown.
    static std::vector<std::string> Hits(const std::string& dom) {
        std::vector<std::string> hits;
        static const std::regex hit(
            "class=\"hit\" data-group=\"([^\"]+)\" data-number=\"([0-9]+)\"");
        for (auto it = std::sregex_iterator(dom.begin(), dom.end(), hit);
             it != std::sregex_iterator(); ++it)
            hits.push_back(std::string((*it)[1]) + "#" + std::string((*it)[2]));
        return hits;
    }
    static std::string ShiftJis(const std::string& utf8) {
        iconv_t cd = ::iconv_open("SHIFT_JIS", "UTF-8");
        EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
        std::string in = utf8, out(utf8.size() * 2 + 8, '\0');
        char* inp = in.data();
        char* outp = out.data();
        std::size_t inLeft = in.size(), outLeft = out.size();
        EXPECT_NE(::iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<std::size_t>(-1));
        ::iconv_close(cd);
        out.resize(out.size() - outLeft);
        return out;
    }
    static std::string Find(const std::vector<std::string>& links, const std::string& ending) {
        for (const auto& l : links) {
            if (l.ends_with(ending)) return l;
        }
        ADD_FAILURE() << "no link ending in " << ending;
        return {};
    }
};

TEST_F(ArchiveCliTest, DownloadedSectionsBrowseAndSearchInChromium) {
    ASSERT_TRUE(fs::exists(kChromium)) << "install Chromium (scripts/bootstrap does)";
    for (const char* section : {"messages", "attachments", "files", "photos"}) {
        const test::CliRun run = Download(section, {"--all", "--threads", "4"});
        // The demo data stages failures on purpose (blocked attachments, an empty group).
        EXPECT_TRUE(run.status == 0 || run.status == 3) << section << run.out << run.err;
    }
    // A group saved in Shift_JIS beside them.
    fs::create_directories(Out() + "Messages/Nihongo");
    WriteFile(
        Out() + "Messages/Nihongo/0000001.html",
        test::MessagePage(1, ShiftJis("山田"), "Tue Dec 14, 2004 9:05 pm", ShiftJis("お知らせ"),
                          ShiftJis("来週、東京で会いましょう。"), "Shift_JIS"));
    const test::CliRun built = Run({"archive", "build", Out()});
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    const std::string site = Out() + "Archive/";
    EXPECT_NE(built.out.find("Archive: " + site + "index.html"), std::string::npos) << built.out;

    // From the top page to the group, to its first page of numbers, to message 13.
    const std::string top = site + "index.html";
    const std::string group = Find(Links(top, Dom(top)), "/groups/DemoGroup/index.html");
    const std::string groupDom = Dom(group);
    EXPECT_NE(groupDom.find("37 messages, numbered 1 to 40"), std::string::npos) << groupDom;
    const std::string numbers = Find(Links(group, groupDom), "/numbers-0000000.html");
    const std::string message =
        Find(Links(numbers, Dom(numbers)), "/Messages/DemoGroup/0000013.html");
    ASSERT_TRUE(fs::exists(message)) << message;
    EXPECT_NE(Dom(message).find("A quetzal was seen"), std::string::npos);
    // From the group to its conversations, to the one message 6 is in (as the list by number
    // links it), to the picture attached to it.
    const std::string conversations = Find(Links(group, groupDom), "/conversations.html");
    const std::string numbersDom = Dom(numbers);
    std::smatch convOf6;
    ASSERT_TRUE(std::regex_search(numbersDom, convOf6,
                                  std::regex("href=\"(conversations/[0-9]+\\.html)#m6\"")))
        << numbersDom;
    const std::string conversation =
        Find(Links(conversations, Dom(conversations)), "/" + std::string(convOf6[1]));
    const std::string conversationDom = Dom(conversation);
    EXPECT_NE(conversationDom.find("id=\"m6\""), std::string::npos) << conversationDom;
    const std::string picture = Find(Links(conversation, conversationDom), "photo6.jpg");
    EXPECT_NE(picture.find("/Attachments/DemoGroup/"), std::string::npos) << picture;
    EXPECT_TRUE(fs::exists(picture)) << picture;
    // The group's messages and the conversation's as mbox files, linked from their pages.
    const std::string groupMbox = Find(Links(group, groupDom), "/DemoGroup.mbox");
    const std::string conversationMbox = Find(Links(conversation, conversationDom), ".mbox");
    EXPECT_NE(ReadFile(groupMbox).find("X-Tessaly-Number: 13\n"), std::string::npos);
    EXPECT_NE(ReadFile(conversationMbox).find("X-Tessaly-Number: 6\n"), std::string::npos);
    // The Files and Photos pages, with thumbnails of the pictures.
    const std::string photos = Dom(site + "groups/DemoGroup/photos.html");
    EXPECT_NE(photos.find("walk15.jpg"), std::string::npos);
    std::size_t thumbs = 0;
    for (std::size_t at = photos.find("<img class=\"thumb\""); at != std::string::npos;
         at = photos.find("<img class=\"thumb\"", at + 1))
        ++thumbs;
    EXPECT_EQ(thumbs, 19u);
    EXPECT_NE(Dom(site + "groups/DemoGroup/files.html").find("annual report.pdf"),
              std::string::npos);

    // The search runs in the page and lists both messages holding the word, and only them.
    const std::string search = Dom(site + "search.html", "?q=Quetzal");
    std::set<std::string> hits;
    static const std::regex hit("class=\"hit\" data-group=\"([^\"]+)\" data-number=\"([0-9]+)\"");
    for (auto it = std::sregex_iterator(search.begin(), search.end(), hit);
         it != std::sregex_iterator(); ++it)
        hits.insert(std::string((*it)[1]) + "#" + std::string((*it)[2]));
    EXPECT_EQ(hits, (std::set<std::string>{"DemoGroup#13", "DemoGroup#27"})) << search;
    EXPECT_NE(search.find("2 messages match"), std::string::npos) << search;
    for (const auto& link : Links(site + "search.html", search)) {
        if (link.find("/Messages/") != std::string::npos) {
            EXPECT_TRUE(fs::exists(link)) << link;
        }
    }

    // Each result leads to its message in its conversation too.
    static const std::regex toConversation("<a class=\"conv\" href=\"([^\"#]+)#m([0-9]+)\"");
    std::set<std::string> inConversations;
    for (auto it = std::sregex_iterator(search.begin(), search.end(), toConversation);
         it != std::sregex_iterator(); ++it) {
        const std::string page = (fs::path(site) / std::string((*it)[1])).lexically_normal();
        EXPECT_NE(Dom(page).find("id=\"m" + std::string((*it)[2]) + "\""), std::string::npos)
            << page;
        inConversations.insert((*it)[2]);
    }
    EXPECT_EQ(inConversations, (std::set<std::string>{"13", "27"})) << search;
    // The excerpt shows the text around the word, the word marked.
    EXPECT_NE(search.find("<mark>quetzal</mark> was seen near the north loop."), std::string::npos)
        << search;
    // A phrase, and the same words apart: the phrase needs them side by side.
    const std::string phrase = Dom(site + "search.html", "#q=%22quetzal%20was%20seen%22");
    EXPECT_EQ(Hits(phrase), (std::vector<std::string>{"DemoGroup#27", "DemoGroup#13"})) << phrase;
    EXPECT_NE(phrase.find("<mark>quetzal was seen</mark>"), std::string::npos) << phrase;
    EXPECT_TRUE(Hits(Dom(site + "search.html", "#q=%22quetzal%20north%22")).empty());
    // A word's beginning marks the whole word it begins.
    const std::string prefix = Dom(site + "search.html", "#q=quetz*");
    EXPECT_EQ(Hits(prefix), (std::vector<std::string>{"DemoGroup#27", "DemoGroup#13"})) << prefix;
    EXPECT_NE(prefix.find("<mark>quetzal</mark> was seen"), std::string::npos) << prefix;
    // An author's messages: the author of #13, read from the result's line.
    static const std::regex meta("DemoGroup #13 \u00b7 ([^\u00b7<]+) \u00b7");
    std::smatch author;
    ASSERT_TRUE(std::regex_search(search, author, meta)) << search;
    const std::string name = std::string(author[1]).substr(0, std::string(author[1]).find(' '));
    const std::string from = Dom(site + "search.html", "#q=from:" + name + "%20quetzal");
    const auto fromHits = Hits(from);
    EXPECT_FALSE(fromHits.empty()) << from;
    for (const auto& h : fromHits) EXPECT_TRUE(h == "DemoGroup#13" || h == "DemoGroup#27") << h;
    EXPECT_EQ(Hits(Dom(site + "search.html", "#q=from:nobodyatall%20quetzal")).size(), 0u);
    // A Japanese word of two characters in a page saved in Shift_JIS, with a date filter.
    const std::string japanese = Dom(site + "search.html", "#q=%E6%9D%B1%E4%BA%AC");
    EXPECT_EQ(Hits(japanese), std::vector<std::string>{"Nihongo#1"}) << japanese;
    EXPECT_NE(japanese.find("来週、<mark>東京</mark>で会いましょう。"), std::string::npos)
        << japanese;
    EXPECT_NE(japanese.find("お知らせ"), std::string::npos) << japanese;
    EXPECT_TRUE(
        Hits(Dom(site + "search.html", "#q=%E6%9D%B1%E4%BA%AC%20before:2004-12-01")).empty());
    EXPECT_EQ(Hits(Dom(site + "search.html", "#q=%E6%9D%B1%E4%BA%AC%20after:2004-12-01")).size(),
              1u);

    // A second build after nothing changed reads and writes nothing.
    const test::CliRun again = Run({"archive", "build", Out()});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("0 saved pages read, 0 site files written"), std::string::npos)
        << again.out;

    // The mbox export of the group: every message but the purged one, attachments and all.
    const test::CliRun mbox =
        Run({"archive", "mbox", Out(), "DemoGroup", "--out", Dir() + "demo.mbox"});
    ASSERT_EQ(mbox.status, 0) << mbox.err;
    EXPECT_NE(mbox.out.find("36 messages of DemoGroup; 1 deleted from the group left out"),
              std::string::npos)
        << mbox.out;
    const std::string file = ReadFile(Dir() + "demo.mbox");
    // Message 9 has its minutes attached: its text is quoted-printable, "From " kept from
    // starting a line by its "F" written as "=46", the PDF a part of its own.
    EXPECT_NE(file.find("\n=46rom the top of the ridge"), std::string::npos);
    EXPECT_NE(file.find("Content-Type: application/pdf; name="), std::string::npos);
    EXPECT_NE(file.find("\nIn-Reply-To: <"), std::string::npos);
    EXPECT_EQ(Run({"archive", "mbox", Out(), "NoSuchGroup", "--out", Dir() + "x.mbox"}).status, 2);
}

}  // namespace
}  // namespace tessaly
