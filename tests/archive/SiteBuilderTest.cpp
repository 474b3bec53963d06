// The browsable site over a small output folder: its pages and search blocks, both folder
// layouts, thumbnails, a rebuild that reads and writes only what changed (and never a saved
// file), a site folder that is not ours, and a stop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>

#include "archive/AttachmentPlaces.h"
#include "archive/SearchBlock.h"
#include "archive/SiteBuilder.h"
#include "groupsim/SimPicture.h"
#include "harvest/indexes/AttachmentIndex.h"
#include "support/MessagePages.h"
#include "support/TestEnv.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// Each test writes its saved files under Out(), and the site goes in the Archive folder inside it.
// A Snapshot of Out() therefore holds both the saved files and the site, and SavedOnly separates
// them.
class SiteBuilderTest : public test::TempHomeTest {
protected:
    std::string Out() const { return Dir() + "out/"; }
    std::string Site() const { return Out() + "Archive/"; }

    // Parent folders are made first, so paths of any depth can be written in one call, such as
    // Photos/Walkers/Summer Walk/walk01.jpg.
    void Save(const std::string& rel, const std::string& content) {
        fs::create_directories(fs::path(Out() + rel).parent_path());
        WriteFile(Out() + rel, content);
    }
    // The file name is the number padded to seven digits: 1500 gives 0001500.html. The site's
    // links and the tests' removals use the same form.
    void SaveMessage(const std::string& group, std::int64_t number, const std::string& subject,
                     const std::string& date, const std::string& body = "text") {
        // 32 bytes fit any 64-bit number (up to 20 characters with its sign), the ".html" ending
        // and the terminating NUL.
        char name[32];
        std::snprintf(name, sizeof name, "%07lld.html", static_cast<long long>(number));
        Save("Messages/" + group + "/" + name,
             test::MessagePage(number, "Erin", date, subject, body));
    }
    // Every file under a folder with its content and modification time.
    static std::map<std::string, std::pair<std::string, std::int64_t>> Snapshot(
        const std::string& folder) {
        // Keys are paths relative to the folder. Values pair the content with the modification
        // time in nanoseconds, so two snapshots differ when a file was rewritten even with
        // identical content, as far as the file system's clock tells the writes apart.
        std::map<std::string, std::pair<std::string, std::int64_t>> files;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            // Folders are skipped, so an empty folder left behind shows in no snapshot.
            if (!e.is_regular_file()) continue;
            struct stat st {};
            ::stat(e.path().c_str(), &st);
            files[fs::relative(e.path(), folder).string()] = {
                ReadFile(e.path().string()), st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
        }
        return files;
    }
    static std::map<std::string, std::pair<std::string, std::int64_t>> SavedOnly(
        std::map<std::string, std::pair<std::string, std::int64_t>> files) {
        // Dropping everything under Archive/ leaves only the files the builder may read but must
        // never write.
        std::erase_if(files, [](const auto& f) { return f.first.starts_with("Archive/"); });
        return files;
    }
    static bool Has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

// Covers a first build over both folder layouts, then a rebuild with nothing changed, then a
// rebuild after edits, and finally a group removed.
TEST_F(SiteBuilderTest, PagesOfBothLayoutsThenOnlyWhatChanged) {
    SaveMessage("Walkers", 1, "First walk", "Tue Dec 14, 2004 9:05 pm");
    SaveMessage("Walkers", 2, "Second walk", "Fri Dec 31, 2004 11:59 pm", "about a quetzal");
    SaveMessage("Walkers", 3, "Third walk", "Sat Jan 1, 2005 0:01 am");
    // A purged message page; its numbers page entry says "deleted from the group".
    Save("Messages/Walkers/0000004.html", test::PurgedPage(4));
    // A page with no author, date or subject. It lands under month-unknown and is listed as
    // "unknown subject".
    Save("Messages/Walkers/0000005.html",
         test::MessagePage(5, std::nullopt, std::nullopt, std::nullopt, "bare"));
    // 1500 is the only message in the block of numbers 1000 to 1999, so that block has its own
    // numbers page and search entries.
    SaveMessage("Walkers", 1500, "Much later", "Sat Jan 1, 2005 8:00 pm");
    Save("Files/Walkers/Maps & Routes/north loop.gpx", std::string(2048, 'g'));
    // A half-downloaded temporary file, which must not appear on the files page.
    Save("Files/Walkers/.north.gpx.tessaly-tmp-abc123", "half a download");
    Save("Photos/Walkers/Summer Walk/walk01.jpg", groupsim::MosaicJpeg(7, 40, 30));
    // Starts like a JPEG but is not a picture. It gets no thumbnail and shows as "no preview".
    Save("Photos/Walkers/Summer Walk/broken.jpg", "\xFF\xD8 not a picture");
    // The older layout: GROUP/Messages/.
    Save("Riders/Messages/0000010.html",
         test::MessagePage(10, "Bob", "Dec 1, 2004", "Old layout", "x"));

    // Taken before any build, so later checks can prove that no saved file was touched by any of
    // the builds.
    const auto savedBefore = SavedOnly(Snapshot(Out()));
    std::vector<archive::TSiteProgress> progress;
    archive::TSiteOptions options;
    options.progress = [&](const archive::TSiteProgress& p) { progress.push_back(p); };
    const archive::TSiteResult first = archive::BuildArchiveSite(Out(), options);
    ASSERT_TRUE(first.ok) << first.failure;
    EXPECT_EQ(first.topPage, Site() + "index.html");
    EXPECT_EQ(first.groups, 2);
    // Walkers has 1, 2, 3, 4, 5 and 1500, six pages, and Riders has 10, giving 7. Each is read
    // once on a first build.
    EXPECT_EQ(first.messages, 7);
    EXPECT_EQ(first.pagesRead, 7);
    EXPECT_EQ(first.thumbnailsMade, 1);  // the broken picture gets none
    ASSERT_FALSE(progress.empty());
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1].done, progress[i].done);
    EXPECT_EQ(progress.back().done, progress.back().total);
    // The two pictures in Photos count as work; the .gpx and the temporary file do not.
    EXPECT_EQ(progress.back().total, 9);  // 7 pages and 2 pictures tried

    const std::string top = ReadFile(Site() + "index.html");
    EXPECT_TRUE(Has(top, "href=\"groups/Walkers/index.html\">Walkers</a>")) << top;
    EXPECT_TRUE(Has(top, "href=\"groups/Riders/index.html\">Riders</a>")) << top;
    // The top page shows each group's first and last dates. Messages 3 and 1500 both fall on
    // 2005-01-01.
    EXPECT_TRUE(Has(top, "2004-12-14</td><td class=\"date\">2005-01-01")) << top;
    const std::string group = ReadFile(Site() + "groups/Walkers/index.html");
    // Messages 1 and 2 fall in December 2004, and 3 and 1500 in January 2005.
    EXPECT_TRUE(Has(group, "href=\"month-2004-12.html\">2</a>")) << group;
    EXPECT_TRUE(Has(group, "href=\"month-2005-01.html\">2</a>")) << group;
    EXPECT_TRUE(Has(group, "href=\"month-unknown.html\">1 message without a date")) << group;
    // The numbers page of the second block is labelled by the first and last numbers it actually
    // holds.
    EXPECT_TRUE(Has(group, "href=\"numbers-0001000.html\">1500&ndash;1500")) << group;
    const std::string numbers = ReadFile(Site() + "groups/Walkers/numbers-0000000.html");
    // Group pages sit three folders below Out(), so links to saved pages climb three levels.
    EXPECT_TRUE(Has(
        numbers, "<a href=\"../../../Messages/Walkers/0000002.html\"><bdi>Second walk</bdi></a>"))
        << numbers;
    EXPECT_TRUE(Has(numbers, "deleted from the group")) << numbers;
    EXPECT_TRUE(Has(numbers, "unknown subject")) << numbers;
    EXPECT_TRUE(Has(ReadFile(Site() + "groups/Riders/numbers-0000000.html"),
                    "../../../Riders/Messages/0000010.html"));
    const std::string files = ReadFile(Site() + "groups/Walkers/files.html");
    // The space becomes %20 and the ampersand %26 in the link.
    EXPECT_TRUE(Has(files, "../../../Files/Walkers/Maps%20%26%20Routes/north%20loop.gpx")) << files;
    // 2048 bytes are shown as 2.0 KB.
    EXPECT_TRUE(Has(files, "2.0 KB")) << files;
    EXPECT_FALSE(Has(files, "tessaly-tmp")) << files;
    const std::string photos = ReadFile(Site() + "groups/Walkers/photos.html");
    EXPECT_TRUE(Has(photos, "<img class=\"thumb\" src=\"../../thumbs/Walkers/")) << photos;
    EXPECT_TRUE(Has(photos, "no preview")) << photos;
    // The word in the shard its hash names, with its message's number; the messages' texts in
    // chunks of a hundred numbers.
    const auto shard = [&](const std::string& word) {
        // Reads the shard file w<N>.js that ShardOfWord picks for a word.
        return ReadFile(Site() + "search/Walkers/w" + std::to_string(archive::ShardOfWord(word)) +
                        ".js");
    };
    // Lines start with the block index, 0 for numbers 0 to 999. The offset is the number less the
    // block's first: message 2 gives "2".
    EXPECT_TRUE(Has(shard("quetzal"), "0:{\"quetzal\":\"2\"")) << shard("quetzal");
    // Block 1 starts at 1000, so 1500 has offset 500. In base 36 that is 13*36+32, written "dw".
    EXPECT_TRUE(Has(shard("@erin"), "1:{\"@erin\":\"dw\"")) << shard("@erin");  // 1500
    // Message texts go in chunks of a hundred numbers: t/0.js holds 0 to 99, and 1500 lands in
    // t/15.js.
    EXPECT_TRUE(Has(ReadFile(Site() + "search/Walkers/t/0.js"), "\"about a quetzal\""));
    EXPECT_TRUE(fs::exists(Site() + "search/Walkers/t/15.js"));

    // Nothing changed: nothing is read or written.
    const auto siteBefore = Snapshot(Site());
    // No options are given, so this build reports no progress and cannot be stopped.
    const archive::TSiteResult same = archive::BuildArchiveSite(Out());
    ASSERT_TRUE(same.ok) << same.failure;
    EXPECT_EQ(same.pagesRead, 0);
    EXPECT_EQ(same.filesWritten, 0);
    EXPECT_EQ(same.thumbnailsMade, 0);
    // The times are compared as well, so equality means no site file was rewritten.
    EXPECT_EQ(Snapshot(Site()), siteBefore);

    // A new message, a changed one, one gone and a picture replaced.
    SaveMessage("Walkers", 6, "Sixth walk", "Sun Jan 2, 2005 10:00 am");
    SaveMessage("Walkers", 3, "Third walk, corrected", "Sat Jan 1, 2005 0:01 am");
    fs::remove(Out() + "Messages/Walkers/0001500.html");
    // A picture of a different size replaces the old one, which needs a new thumbnail.
    Save("Photos/Walkers/Summer Walk/walk01.jpg", groupsim::MosaicJpeg(8, 20, 15));
    // Taken after the test's own edits and before the rebuild, to check the rebuild against it.
    const auto savedNow = SavedOnly(Snapshot(Out()));
    const archive::TSiteResult next = archive::BuildArchiveSite(Out());
    ASSERT_TRUE(next.ok) << next.failure;
    // Block 0 now holds 1 to 6, and its six pages are read again. The block that held 1500 has no
    // pages left to read.
    EXPECT_EQ(next.pagesRead, 6);  // the pages of the one block that changed
    EXPECT_EQ(next.thumbnailsMade, 1);
    EXPECT_EQ(next.messages, 7);
    // With its only message gone, the second block's numbers page, text chunk and shard line are
    // all removed.
    EXPECT_FALSE(fs::exists(Site() + "groups/Walkers/numbers-0001000.html"));
    EXPECT_FALSE(fs::exists(Site() + "search/Walkers/t/15.js"));
    EXPECT_FALSE(Has(shard("@erin"), "1:{"));
    EXPECT_TRUE(
        Has(ReadFile(Site() + "groups/Walkers/month-2005-01.html"), "Third walk, corrected"));
    // The new message 6 appears in the word index with offset 6.
    EXPECT_TRUE(Has(shard("sixth"), "\"sixth\":\"6\""));
    // The other group's pages and the month that did not change stay as they were.
    const auto siteNow = Snapshot(Site());
    // These files do not depend on the Walkers block that changed, so their content and time must
    // match the earlier snapshot exactly.
    for (const char* kept : {"groups/Riders/index.html", "groups/Riders/numbers-0000000.html",
                             "search/Riders/w0.js", "groups/Walkers/month-2004-12.html",
                             "groups/Walkers/files.html", "style.css", "search.js"}) {
        ASSERT_EQ(siteNow.count(kept), 1u) << kept;
        EXPECT_EQ(siteNow.at(kept), siteBefore.at(kept)) << kept;
    }
    // No saved file was ever written.
    EXPECT_EQ(SavedOnly(Snapshot(Out())), savedNow);
    // Compared against the state before the first build, leaving out the files the test itself
    // removed or rewrote. Any other difference would mean a build wrote a saved file.
    auto expected = savedBefore;
    expected.erase("Messages/Walkers/0001500.html");
    for (const auto& [rel, file] : savedNow) {
        if (rel.find("0000003") == std::string::npos && rel.find("0000006") == std::string::npos &&
            rel.find("walk01") == std::string::npos) {
            EXPECT_EQ(file, expected.at(rel)) << rel;
        }
    }

    // A group whose saved folders are gone leaves the site.
    fs::remove_all(Out() + "Riders");
    // With Riders' saved folder gone, its pages, search files and cache entry must all be deleted.
    ASSERT_TRUE(archive::BuildArchiveSite(Out()).ok);
    EXPECT_FALSE(fs::exists(Site() + "groups/Riders"));
    EXPECT_FALSE(fs::exists(Site() + "search/Riders"));
    EXPECT_FALSE(fs::exists(Site() + ".cache/Riders"));
    EXPECT_FALSE(Has(ReadFile(Site() + "index.html"), "Riders"));
}

// Messages 1, 2 and 1001 share a subject once "Re:", "RE:" and the "[Walkers]" tag are set aside.
// They form one conversation across two blocks; 3 and 4 each stand alone, giving 3 conversations.
TEST_F(SiteBuilderTest, ConversationsAcrossBlocksThenOnlyThoseThatChanged) {
    SaveMessage("Walkers", 1, "Walk on Sunday", "Sat Jan 1, 2005 9:00 am", "Who comes?");
    SaveMessage("Walkers", 2, "Re: Walk on Sunday", "Sun Jan 2, 2005 9:00 am",
                "Me.\r\n&gt; Who comes?");
    SaveMessage("Walkers", 3, "Maps", "Mon Jan 3, 2005 9:00 am");
    SaveMessage("Walkers", 4, "Old news", "Wed Dec 1, 2004 9:00 am");
    SaveMessage("Walkers", 1001, "RE: [Walkers] Walk on Sunday", "Mon Jan 10, 2005 9:00 am",
                "Bring boots");
    ASSERT_TRUE(archive::BuildArchiveSite(Out()).ok);
    const std::string dir = Site() + "groups/Walkers/";
    EXPECT_TRUE(
        Has(ReadFile(dir + "index.html"), "href=\"conversations.html\">Conversations</a> (3)"));
    // Finds parts of the list page, so their order can be checked.
    const std::string list = ReadFile(dir + "conversations.html");
    const auto at = [&](const std::string& part) { return list.find(part); };
    EXPECT_LT(at("conversations/0000001.html\"><bdi>Walk on Sunday</bdi></a></td><td "
                 "class=\"num\">3</td>"),
              at("conversations/0000003.html"));
    EXPECT_LT(at("conversations/0000003.html"), at("conversations/0000004.html"));
    EXPECT_TRUE(Has(list, "2005-01-01</td><td class=\"date\">2005-01-10")) << list;
    // A conversation's page is named by the padded number of its first message and has an anchor
    // for each message.
    const std::string walk = ReadFile(dir + "conversations/0000001.html");
    EXPECT_TRUE(Has(walk, "id=\"m1\"") && Has(walk, "id=\"m2\"") && Has(walk, "id=\"m1001\""))
        << walk;
    EXPECT_TRUE(Has(walk, "Me.<details><summary>Quoted text (1 line)</summary>&gt; Who comes?"))
        << walk;
    // Conversation pages sit one folder deeper than the other group pages, so links to saved pages
    // climb four levels.
    EXPECT_TRUE(Has(walk, "href=\"../../../../Messages/Walkers/0001001.html\">saved page")) << walk;
    // Message 2's next number is 3, which is in another conversation, so the arrow points to that
    // page and anchor.
    EXPECT_TRUE(Has(walk, "href=\"../conversations/0000003.html#m3\">#3 &rarr;")) << walk;
    EXPECT_TRUE(Has(walk, "rel=\"next\" href=\"../conversations/0000003.html\"")) << walk;
    EXPECT_TRUE(
        Has(ReadFile(dir + "numbers-0000000.html"), "href=\"conversations/0000001.html#m2\""));
    EXPECT_TRUE(
        Has(ReadFile(dir + "month-2005-01.html"), "href=\"conversations/0000001.html#m1001\""));
    // Each conversation as an mbox file, the group's as one, in the order of the conversations;
    // and for the search, where each message's conversation shows it.
    EXPECT_TRUE(Has(ReadFile(dir + "index.html"), "href=\"Walkers.mbox\">All messages as mbox"));
    EXPECT_TRUE(Has(walk, "href=\"../conversations/0000001.mbox\">This conversation as mbox"));
    // Collects the value of each X-Tessaly-Number header, in file order and separated by spaces.
    const auto numbersIn = [](const std::string& mbox) {
        std::string numbers;
        const std::string label = "X-Tessaly-Number: ";
        for (std::size_t from = 0; (from = mbox.find(label, from)) != std::string::npos;) {
            from += label.size();
            numbers += mbox.substr(from, mbox.find('\n', from) - from) + " ";
        }
        return numbers;
    };
    // Conversations come in list order. Within a conversation, messages go by number.
    EXPECT_EQ(numbersIn(ReadFile(dir + "Walkers.mbox")), "1 2 1001 3 4 ");
    const std::string walkMbox = ReadFile(dir + "conversations/0000001.mbox");
    EXPECT_EQ(numbersIn(walkMbox), "1 2 1001 ");
    EXPECT_TRUE(Has(walkMbox, "In-Reply-To: <2.walkers@")) << walkMbox;
    // The c/ files map message numbers to the page and anchor that show them, a hundred numbers
    // per file like the t/ chunks.
    EXPECT_TRUE(
        Has(ReadFile(Site() + "search/Walkers/c/0.js"), "\"2\":\"conversations/0000001.html#m2\""));
    EXPECT_TRUE(Has(ReadFile(Site() + "search/Walkers/c/10.js"),
                    "\"1001\":\"conversations/0000001.html#m1001\""));

    // An answer in the first block: the pages of its conversation and of the one whose
    // neighbour by number it becomes are made again (the other block's message read from its
    // saved page), the third is left as it was.
    const auto before = Snapshot(Site());
    // Message 5 joins conversation 1. It also becomes the next number after 4, so conversation 4's
    // page changes while conversation 3's does not.
    SaveMessage("Walkers", 5, "Re: Walk on Sunday", "Wed Jan 12, 2005 9:00 am", "See you");
    const archive::TSiteResult next = archive::BuildArchiveSite(Out());
    ASSERT_TRUE(next.ok) << next.failure;
    EXPECT_EQ(next.pagesRead, 5);
    const auto after = Snapshot(Site());
    EXPECT_EQ(after.at("groups/Walkers/conversations/0000003.html"),
              before.at("groups/Walkers/conversations/0000003.html"));
    EXPECT_NE(after.at("groups/Walkers/conversations/0000004.html"),
              before.at("groups/Walkers/conversations/0000004.html"));
    const std::string walkNow = ReadFile(dir + "conversations/0000001.html");
    EXPECT_TRUE(Has(walkNow, "See you") && Has(walkNow, "Bring boots")) << walkNow;
    EXPECT_TRUE(Has(ReadFile(dir + "conversations.html"), "class=\"num\">4</td>"));
    EXPECT_EQ(after.at("groups/Walkers/conversations/0000003.mbox"),
              before.at("groups/Walkers/conversations/0000003.mbox"));
    // Message 5 is dated after 1001 yet comes before it, because order within a conversation is by
    // number.
    EXPECT_EQ(numbersIn(ReadFile(dir + "Walkers.mbox")), "1 2 5 1001 3 4 ");

    // A site built before conversations (no record of them) gets them all.
    fs::remove(Site() + ".cache/Walkers.conversations");
    fs::remove_all(dir + "conversations");
    ASSERT_TRUE(archive::BuildArchiveSite(Out()).ok);
    EXPECT_EQ(ReadFile(dir + "conversations/0000001.html"), walkNow);
}

TEST_F(SiteBuilderTest, ALongConversationIsShownOnPages) {
    // 230 messages with one subject form a single conversation that needs several pages.
    for (int n = 1; n <= 230; ++n)
        SaveMessage("Walkers", n, n == 1 ? "Long" : "Re: Long", "Sat Jan 1, 2005 9:00 am",
                    "part " + std::to_string(n));
    ASSERT_TRUE(archive::BuildArchiveSite(Out()).ok);
    const std::string dir = Site() + "groups/Walkers/";
    // Pages hold a hundred messages each: 1 to 100, 101 to 200 and 201 to 230. The second and
    // third pages get the suffixes -2 and -3.
    const std::string first = ReadFile(dir + "conversations/0000001.html");
    const std::string second = ReadFile(dir + "conversations/0000001-2.html");
    const std::string third = ReadFile(dir + "conversations/0000001-3.html");
    EXPECT_TRUE(Has(first, "id=\"m100\"") && !Has(first, "id=\"m101\"")) << first;
    EXPECT_TRUE(Has(second, "id=\"m101\"") && Has(second, "id=\"m200\"") &&
                !Has(second, "id=\"m201\""));
    EXPECT_TRUE(Has(third, "id=\"m230\""));
    // The page bar links the other pages and shows the current one as plain text.
    EXPECT_TRUE(Has(second,
                    "<a href=\"../conversations/0000001.html\">#1&ndash;#100</a> "
                    "<span>#101&ndash;#200</span> <a "
                    "href=\"../conversations/0000001-3.html\">#201&ndash;#230</a>"))
        << second;
    // Every link to a message leads to the page that shows it.
    EXPECT_TRUE(Has(second, "href=\"../conversations/0000001-3.html#m201\">#201 &rarr;"));
    EXPECT_TRUE(
        Has(ReadFile(dir + "numbers-0000000.html"), "href=\"conversations/0000001-2.html#m150\""));
    EXPECT_TRUE(Has(ReadFile(dir + "conversations.html"), "class=\"num\">230</td>"));

    // Fewer messages, fewer pages.
    for (int n = 101; n <= 230; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "%07d.html", n);
        fs::remove(Out() + "Messages/Walkers/" + name);
    }
    ASSERT_TRUE(archive::BuildArchiveSite(Out()).ok);
    EXPECT_TRUE(fs::exists(dir + "conversations/0000001.html"));
    EXPECT_FALSE(fs::exists(dir + "conversations/0000001-2.html"));
    EXPECT_FALSE(fs::exists(dir + "conversations/0000001-3.html"));
}

// A message number is taken from a leading number before "_" or "/", or from a seven-digit number
// after a final "_" or before a first "_". Any other name gives 0.
TEST(AttachmentNameTest, TheNamingSchemesShowTheMessage) {
    const struct {
        const char* rel;
        std::int64_t message;
    } cases[] = {
        {"123_0.jpg", 123},
        {"123_0_1.jpg", 123},
        {"123_0", 123},
        {"123/photo.jpg", 123},
        {"photo_0000123.jpg", 123},
        {"my_photo_0000123_1.jpg", 123},
        {"0000123_photo.jpg", 123},
        {"0000123_my_photo.jpg", 123},
        // Only its own name, or numbers that are no scheme's.
        {"photo.jpg", 0},
        {"abc/photo.jpg", 0},
        {"12/34/x.jpg", 0},
        {"holiday_2004.jpg", 0},
        {"_0000123x.jpg", 0},
        {"123_abc.jpg", 0},
    };
    // The name is passed as a relative path, so a folder name can carry the number.
    for (const auto& c : cases)
        EXPECT_EQ(archive::MessageOfAttachmentName(c.rel), c.message) << c.rel;
}

// 1_0.jpg is placed by its name with message 1. walk map.gpx is placed by the attachment record
// with message 2. orphan.txt and 9_0.txt, whose message 9 was not saved, stay unplaced.
TEST_F(SiteBuilderTest, AttachmentsBesideTheirMessageByRecordElseByName) {
    SaveMessage("Walkers", 1, "Walk on Sunday", "Sat Jan 1, 2005 9:00 am");
    SaveMessage("Walkers", 2, "Re: Walk on Sunday", "Sun Jan 2, 2005 9:00 am");
    Save("Attachments/Walkers/1_0.jpg", groupsim::MosaicJpeg(3, 40, 30));
    Save("Attachments/Walkers/walk map.gpx", std::string(1500, 'g'));  // placed by the record
    Save("Attachments/Walkers/orphan.txt", "whose?");
    Save("Attachments/Walkers/9_0.txt", "of a message not saved");
    // The record names message 2 for the .gpx, whose own name carries no number.
    WriteAttachmentIndex(AttachmentIndexPath("erin", "Walkers"),
                         {{"walk map.gpx", TAttachmentItem{2, 0, "http://x/walk%20map.gpx"}}});
    const archive::TSiteResult first = archive::BuildArchiveSite(Out());
    ASSERT_TRUE(first.ok) << first.failure;
    EXPECT_EQ(first.thumbnailsMade, 1);
    const std::string dir = Site() + "groups/Walkers/";
    const std::string walk = ReadFile(dir + "conversations/0000001.html");
    const std::size_t m2 = walk.find("id=\"m2\"");
    const std::size_t jpg = walk.find(
        "href=\"../../../../Attachments/Walkers/1_0.jpg\"><img "
        "class=\"small\" src=\"../../../thumbs/Walkers/");
    const std::size_t gpx = walk.find(
        "href=\"../../../../Attachments/Walkers/walk%20map.gpx\">"
        "<bdi>walk map.gpx</bdi></a> <span class=\"size\">1.5 KB");
    // The picture comes before message 2's anchor, so it is shown with message 1. The .gpx comes
    // after it, with message 2.
    EXPECT_LT(jpg, m2) << walk;
    EXPECT_NE(gpx, std::string::npos) << walk;
    EXPECT_GT(gpx, m2) << walk;
    const std::string page = ReadFile(dir + "attachments.html");
    EXPECT_TRUE(Has(page, "conversations/0000001.html#m2\"><bdi>Re: Walk on Sunday")) << page;
    const std::string unplaced = page.substr(page.find("id=\"unplaced\""));
    EXPECT_TRUE(Has(unplaced, "orphan.txt") && Has(unplaced, "9_0.txt")) << page;
    // All four attachments are counted, placed or not.
    EXPECT_TRUE(Has(ReadFile(dir + "index.html"), "href=\"attachments.html\">Attachments</a> (4)"));

    // A new attachment of an old message: its conversation's page shows it.
    Save("Attachments/Walkers/2_1.txt", "more");
    const archive::TSiteResult next = archive::BuildArchiveSite(Out());
    ASSERT_TRUE(next.ok) << next.failure;
    EXPECT_EQ(next.pagesRead, 0);
    EXPECT_TRUE(Has(ReadFile(dir + "conversations/0000001.html"), "Attachments/Walkers/2_1.txt"));
}

// Archive/ already holds a file the builder did not make. The build refuses as a usage error and
// writes nothing there.
TEST_F(SiteBuilderTest, AFolderThatIsNotOursIsLeftAlone) {
    SaveMessage("Walkers", 1, "First", "Dec 1, 2004");
    Save("Archive/notes.txt", "my own notes");
    const archive::TSiteResult r = archive::BuildArchiveSite(Out());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.usage);
    EXPECT_TRUE(Has(r.failure, "did not write")) << r.failure;
    EXPECT_EQ(ReadFile(Out() + "Archive/notes.txt"), "my own notes");
    EXPECT_FALSE(fs::exists(Out() + "Archive/index.html"));

    // A missing output folder is also a usage error, and the build does not create it.
    const archive::TSiteResult missing = archive::BuildArchiveSite(Dir() + "nowhere");
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.usage);
    EXPECT_FALSE(fs::exists(Dir() + "nowhere"));
}

// The progress is told all through a build, whatever the size of the blocks (the first block,
// numbers 1 to 999, holds an odd count), never going back, and ends at its total.
TEST_F(SiteBuilderTest, ProgressIsToldThroughoutTheBuild) {
    // 2100 messages span three blocks: 1 to 999, 1000 to 1999 and 2000 to 2100.
    for (int n = 1; n <= 2100; ++n) SaveMessage("Walkers", n, "Walk", "Dec 1, 2004");
    std::vector<archive::TSiteProgress> progress;
    archive::TSiteOptions options;
    options.progress = [&](const archive::TSiteProgress& p) { progress.push_back(p); };
    ASSERT_TRUE(archive::BuildArchiveSite(Out(), options).ok);
    ASSERT_FALSE(progress.empty());
    std::set<std::int64_t> reading;
    for (std::size_t i = 0; i < progress.size(); ++i) {
        // The total is known once the saved pages were looked at.
        if (!progress[i].step.starts_with("Looking")) {
            EXPECT_EQ(progress[i].total, 2100);
        }
        if (i > 0) {
            EXPECT_LE(progress[i - 1].done, progress[i].done);
        }
        // Reading steps are grouped by hundreds of pages done. Values 0 to 2100 give groups 0
        // through 21, so 22 groups show a report at least every hundred pages.
        if (progress[i].step.starts_with("Reading")) reading.insert(progress[i].done / 100);
    }
    EXPECT_EQ(reading.size(), 22u);  // every hundred pages, 0 to 2100
    EXPECT_EQ(progress.back().done, 2100);
}

// Thirty messages numbered 100 to 3000 spread over several blocks. The progress callback sets the
// stop flag once five pages are done.
TEST_F(SiteBuilderTest, AStoppedBuildIsFinishedByTheNext) {
    for (int n = 1; n <= 30; ++n)
        SaveMessage("Walkers", n * 100, "Walk " + std::to_string(n), "Dec 1, 2004");
    std::atomic<bool> stop{false};
    archive::TSiteOptions options;
    options.stop = &stop;
    options.progress = [&](const archive::TSiteProgress& p) {
        if (p.done >= 5) stop = true;
    };
    const archive::TSiteResult stopped = archive::BuildArchiveSite(Out(), options);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.ok);
    // The build stopped before reading every page, and it reports that it stopped, not that it
    // succeeded.
    EXPECT_LT(stopped.pagesRead, 30);

    // A plain build afterwards completes the site, with all 30 messages on the group and top
    // pages.
    const archive::TSiteResult done = archive::BuildArchiveSite(Out());
    ASSERT_TRUE(done.ok) << done.failure;
    EXPECT_EQ(done.messages, 30);
    EXPECT_TRUE(Has(ReadFile(Site() + "groups/Walkers/index.html"), "30 messages"));
    EXPECT_TRUE(Has(ReadFile(Site() + "index.html"), "Walkers"));
}

}  // namespace
}  // namespace tessaly
