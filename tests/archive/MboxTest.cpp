// The mbox export read back by python3's mailbox module: every message with its headers and
// text, non-ASCII headers and text, parts a page lacks, "From " lines quoted in the file and
// restored by undoing the quoting, purged messages left out, and Message-IDs that stay the same
// from one export to the next.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "archive/MboxWriter.h"
#include "support/MessagePages.h"
#include "support/PythonReader.h"
#include "support/TestEnv.h"

namespace tessaly {
namespace {

// Prints every message of the mbox file as JSON: decoded headers, the UTF-8 text with the
// mboxrd quoting undone.
constexpr const char* kReader = R"PY(
import email.header, json, mailbox, re, sys
out = []
for m in mailbox.mbox(sys.argv[1]):
    def h(name):
        v = m[name]
        return None if v is None else str(email.header.make_header(email.header.decode_header(v)))
    text = m.get_payload(decode=True).decode("utf-8")
    out.append({"from": h("From"), "date": h("Date"), "subject": h("Subject"),
                "id": h("Message-ID"), "charset": m.get_content_charset(),
                "quoted": [l for l in text.split("\n") if l.lstrip(">").startswith("From ")],
                "text": re.sub(r"^>(>*From )", r"\1", text, flags=re.M)})
print(json.dumps(out))
)PY";

class MboxTest : public test::TempHomeTest {
protected:
    QJsonArray ReadBack(const std::string& mbox) {
        return test::PythonJsonArray(kReader, Dir() + "reader.py", mbox);
    }
    static std::string S(const QJsonValue& v) {
        return v.isNull() ? "(none)" : v.toString().toStdString();
    }
};

TEST_F(MboxTest, EveryMessageReadsBackWithItsHeadersAndText) {
    const std::string folder = Dir() + "out/Messages/Walkers/";
    std::filesystem::create_directories(folder);
    WriteFile(
        folder + "0000001.html",
        test::MessagePage(1, "Alice Walker &lt;ali...@example.com&gt;", "Tue Dec 14, 2004 9:05 pm",
                          "Trail report",
                          "From the ridge we saw three valleys.\r\n&gt;From a reply\r\n"
                          "&gt;&gt;From deeper\r\nFromage is no separator\r\n From indented"));
    WriteFile(folder + "0000002.html",
              test::MessagePage(2, "J\xC3\xB6rg M\xC3\xBCller &lt;jm@example.org&gt;",
                                "Mon, 3 Jan 2005 08:07:09 -0800",
                                "Gr\xC3\xBC\xC3\x9F"
                                "e aus K\xC3\xB6ln \xE2\x80\x94 " +
                                    std::string(60, 'x'),
                                "\xE6\x97\xA5\xE6\x9C\xAC &amp; caf&eacute;", "utf-8"));
    WriteFile(folder + "0000003.html",
              test::MessagePage(3, std::nullopt, std::nullopt, "No one", "text"));
    WriteFile(folder + "0000004.html", test::PurgedPage(4));
    // Saved again later with the date prefix: the newer file counts.
    WriteFile(folder + "_01__03__2005_08_07_AM_0000005.html",
              test::MessagePage(5, "Carol", "Mon Jan 3, 2005 8:07 am", "Fifth", "five"));

    const std::string mbox = Dir() + "mail/walkers.mbox";
    const archive::TMboxResult r = archive::WriteGroupMbox(Dir() + "out", "walkers", mbox);
    ASSERT_TRUE(r.ok) << r.failure;
    EXPECT_EQ(r.group, "Walkers");
    EXPECT_EQ(r.messages, 4);
    EXPECT_EQ(r.purged, 1);

    const QJsonArray messages = ReadBack(mbox);
    ASSERT_EQ(messages.size(), 4);
    struct Want {
        std::string from, date, subject, id, text;
        int quoted;  // body lines the file had to quote
    };
    const Want want[] = {
        {"\"Alice Walker (ali...@example.com)\" <unknown@unknown.invalid>",
         "Tue, 14 Dec 2004 21:05:00 -0000", "Trail report", "<1.walkers@archive.tessaly.invalid>",
         "From the ridge we saw three valleys.\n>From a reply\n>>From deeper\n"
         "Fromage is no separator\n From indented\n",
         3},
        {"J\u00f6rg M\u00fcller <jm@example.org>", "Mon, 03 Jan 2005 08:07:09 -0800",
         "Gr\u00fc\u00dfe aus K\u00f6ln \u2014 " + std::string(60, 'x'),
         "<2.walkers@archive.tessaly.invalid>", "\u65e5\u672c & caf\u00e9\n", 0},
        {"\"unknown\" <unknown@unknown.invalid>", "(none)", "No one",
         "<3.walkers@archive.tessaly.invalid>", "text\n", 0},
        {"\"Carol\" <unknown@unknown.invalid>", "Mon, 03 Jan 2005 08:07:00 -0000", "Fifth",
         "<5.walkers@archive.tessaly.invalid>", "five\n", 0},
    };
    for (int i = 0; i < 4; ++i) {
        const QJsonObject m = messages[i].toObject();
        const Want& w = want[i];
        EXPECT_EQ(S(m["from"]), w.from) << i;
        EXPECT_EQ(S(m["date"]), w.date) << i;
        EXPECT_EQ(S(m["subject"]), w.subject) << i;
        EXPECT_EQ(S(m["id"]), w.id) << i;
        EXPECT_EQ(S(m["charset"]), "utf-8") << i;
        EXPECT_EQ(S(m["text"]), w.text) << i;
        // Lines beginning "From " after any ">" were quoted in the file, the others were not.
        int quoted = 0;
        for (const auto& line : m["quoted"].toArray())
            quoted += line.toString().startsWith('>') ? 1 : 0;
        EXPECT_EQ(quoted, w.quoted) << i;
    }

    // A second export gives the same file: the same Message-IDs, nothing else changed.
    const std::string again = Dir() + "mail/again.mbox";
    ASSERT_TRUE(archive::WriteGroupMbox(Dir() + "out", "Walkers", again).ok);
    EXPECT_EQ(ReadFile(again), ReadFile(mbox));
}

// Prints every message as JSON: its thread headers, its text part decoded and each
// attachment's file name with its bytes in hex, as python3's email package reads them.
constexpr const char* kMimeReader = R"PY(
import json, mailbox, sys
out = []
for m in mailbox.mbox(sys.argv[1]):
    text, files = None, []
    for part in m.walk():
        if part.is_multipart():
            continue
        if part.get_filename() is None and part.get_content_type() == "text/plain":
            text = part.get_payload(decode=True).decode("utf-8")
        else:
            files.append([part.get_filename(), part.get_payload(decode=True).hex()])
    out.append({"id": m["Message-ID"], "reply": m["In-Reply-To"],
                "refs": " ".join((m["References"] or "").split()),
                "multipart": m.is_multipart(), "defects": len(m.defects),
                "text": text, "files": files})
print(json.dumps(out))
)PY";

TEST_F(MboxTest, AttachmentsAsMimePartsAndConversationsAsThreadHeaders) {
    const std::string out = Dir() + "out/";
    const std::string folder = out + "Messages/Walkers/";
    std::filesystem::create_directories(folder);
    const auto page = [&](int n, const std::string& subject, const std::string& date,
                          const std::string& body) {
        char name[32];
        std::snprintf(name, sizeof name, "%07d.html", n);
        WriteFile(folder + name, test::MessagePage(n, "Ann", date, subject, body, "utf-8"));
    };
    const std::string tricky = "From here, a = sign, a trailing blank \r\n.dot\r\n" +
                               std::string(100, 'w') + " caf\xC3\xA9";
    page(1, "Walk", "Sat Jan 1, 2005 9:00 am", "Maps attached");
    page(2, "Re: Walk", "Sun Jan 2, 2005 9:00 am", tricky);
    page(3, "RE: [Walkers] Walk", "Mon Jan 3, 2005 9:00 am", "ok");
    page(4, "Other", "Mon Jan 3, 2005 9:00 am", "plain");
    std::string binary;
    for (int i = 0; i < 600; ++i) binary.push_back(static_cast<char>(i * 7));
    const std::string pdf = "%PDF-1.4 \xE2\x82\xAC";
    std::filesystem::create_directories(out + "Attachments/Walkers/2");
    WriteFile(out + "Attachments/Walkers/1_0.jpg", binary);
    WriteFile(out +
                  "Attachments/Walkers/2/Gr\xC3\xBC\xC3\x9F"
                  "e Karte.pdf",
              pdf);

    const std::string mbox = Dir() + "walkers.mbox";
    const archive::TMboxResult r = archive::WriteGroupMbox(out, "Walkers", mbox);
    ASSERT_TRUE(r.ok) << r.failure;
    EXPECT_EQ(r.messages, 4);
    EXPECT_EQ(r.attachments, 2);

    const QJsonArray messages = test::PythonJsonArray(kMimeReader, Dir() + "mime.py", mbox);
    ASSERT_EQ(messages.size(), 4);
    const auto id = [](int n) {
        return "<" + std::to_string(n) + ".walkers@archive.tessaly.invalid>";
    };
    const auto hex = [](const std::string& bytes) {
        return QByteArray::fromStdString(bytes).toHex().toStdString();
    };
    const struct {
        std::string reply, refs;
        bool multipart;
        std::string text;
        std::vector<std::pair<std::string, std::string>> files;
    } want[] = {
        {"(none)", "", true, "Maps attached\n", {{"1_0.jpg", hex(binary)}}},
        {id(1),
         id(1),
         true,
         "From here, a = sign, a trailing blank\n.dot\n" + std::string(100, 'w') + " caf\u00e9\n",
         {{"Gr\u00fc\u00dfe Karte.pdf", hex(pdf)}}},
        {id(2), id(1) + " " + id(2), false, "ok\n", {}},
        {"(none)", "", false, "plain\n", {}},
    };
    for (int i = 0; i < 4; ++i) {
        const QJsonObject m = messages[i].toObject();
        EXPECT_EQ(S(m["id"]), id(i + 1));
        EXPECT_EQ(S(m["reply"]), want[i].reply) << i;
        EXPECT_EQ(S(m["refs"]), want[i].refs) << i;
        EXPECT_EQ(m["multipart"].toBool(), want[i].multipart) << i;
        EXPECT_EQ(m["defects"].toInt(), 0) << i;
        EXPECT_EQ(S(m["text"]), want[i].text) << i;
        const QJsonArray files = m["files"].toArray();
        ASSERT_EQ(files.size(), static_cast<int>(want[i].files.size())) << i;
        for (int k = 0; k < files.size(); ++k) {
            EXPECT_EQ(S(files[k].toArray()[0]), want[i].files[static_cast<std::size_t>(k)].first)
                << i;
            EXPECT_EQ(S(files[k].toArray()[1]), want[i].files[static_cast<std::size_t>(k)].second)
                << i;
        }
    }
    // Nothing in the file had to be quoted: its lines start "From " only as separators.
    const std::string file = ReadFile(mbox);
    std::size_t separators = 0;
    for (std::size_t at = 0; (at = file.find("From ", at)) != std::string::npos; ++at)
        if (at == 0 || file[at - 1] == '\n') ++separators;
    EXPECT_EQ(separators, 4u);

    // The site's mbox files, the group's and each conversation's, hold the same messages: here
    // the conversations come in the order of the numbers, so the group's is the same file.
    ASSERT_TRUE(archive::BuildArchiveSite(out).ok);
    const std::string site = out + "Archive/groups/Walkers/";
    EXPECT_EQ(ReadFile(site + "Walkers.mbox"), file);
    const std::string first = ReadFile(site + "conversations/0000001.mbox");
    EXPECT_EQ(first + ReadFile(site + "conversations/0000004.mbox"), file);
    EXPECT_EQ(
        test::PythonJsonArray(kMimeReader, Dir() + "mime.py", site + "conversations/0000001.mbox")
            .size(),
        3);
}

// Runs `command` through the shell; what it printed, or nothing when it failed.
std::optional<std::string> Shell(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return out;
}

// The export opened in a mail program (mutt, in a tmux window of 150 by 30): its index lists
// every message, the answers threaded under the message they answer, and a message's
// attachments are listed with their names.
TEST_F(MboxTest, AMailProgramListsTheThreadsAndTheAttachments) {
    if (!Shell("command -v mutt && command -v tmux")) {
        if (std::getenv("CI") != nullptr) FAIL() << "mutt or tmux is not installed";
        GTEST_SKIP() << "mutt or tmux is not installed";
    }
    const std::string out = Dir() + "out/";
    const std::string folder = out + "Messages/Walkers/";
    std::filesystem::create_directories(folder);
    const auto page = [&](int n, const std::string& subject, const std::string& date) {
        char name[32];
        std::snprintf(name, sizeof name, "%07d.html", n);
        WriteFile(folder + name, test::MessagePage(n, "Ann", date, subject, "text", "utf-8"));
    };
    page(1, "Walk on Sunday", "Sat Jan 1, 2005 9:00 am");
    page(2, "Re: Walk on Sunday", "Sun Jan 2, 2005 9:00 am");
    page(3, "Maps for everyone", "Mon Jan 3, 2005 9:00 am");
    page(4, "RE: [Walkers] Walk on Sunday", "Tue Jan 4, 2005 9:00 am");
    std::filesystem::create_directories(out + "Attachments/Walkers");
    WriteFile(out + "Attachments/Walkers/3_0.pdf", "%PDF-1.4");
    WriteFile(out + "Attachments/Walkers/3_1.jpg", std::string(300, 'j'));
    const std::string mbox = Dir() + "walkers.mbox";
    ASSERT_TRUE(archive::WriteGroupMbox(out, "Walkers", mbox).ok);

    std::filesystem::create_directories(Dir() + "Mail");  // or mutt asks to make it
    const std::string session = "tessaly-mbox-" + std::to_string(::getpid());
    const std::string tmux = "tmux -L " + session + " ";
    ASSERT_TRUE(Shell("HOME=" + Dir() + " " + tmux + "new-session -d -x 150 -y 30 \"mutt -n -F " +
                      "/dev/null -R -e 'set sort=threads' -f " + mbox + "\""))
        << "tmux could not start mutt";
    // The screen, once it shows `want` (within ten seconds).
    const auto screen = [&](const std::string& want) {
        std::string shown;
        for (int i = 0; i < 100; ++i) {
            shown = Shell(tmux + "capture-pane -p").value_or("");
            if (shown.find(want) != std::string::npos) break;
            ::usleep(100000);
        }
        return shown;
    };
    const std::string index = screen("Msgs:4");
    // The answers come right under the first message, marked as its thread's (with line
    // drawing or, in a plain terminal, with "->").
    const std::size_t walk = index.find("Walk on Sunday");
    const std::size_t maps = index.find("Maps for everyone");
    ASSERT_NE(walk, std::string::npos) << index;
    ASSERT_NE(maps, std::string::npos) << index;
    std::size_t arrows = 0;
    for (const char* arrow : {"->", "\u2500>"})
        for (std::size_t at = walk; (at = index.find(arrow, at)) < maps; ++at) ++arrows;
    EXPECT_EQ(arrows, 2u) << index;
    EXPECT_LT(walk, maps) << index;
    // The fourth row (the message with the maps, after the thread above it) and its
    // attachments.
    Shell(tmux + "send-keys j j j Enter");
    screen("Subject: Maps for everyone");
    Shell(tmux + "send-keys v");
    const std::string parts = screen("3_1.jpg");
    EXPECT_NE(parts.find("3_0.pdf"), std::string::npos) << parts;
    EXPECT_NE(parts.find("3_1.jpg"), std::string::npos) << parts;
    EXPECT_NE(parts.find("text/plain"), std::string::npos) << parts;
    Shell(tmux + "kill-server");
}

TEST_F(MboxTest, WrongGroupOrPlaceWritesNothing) {
    std::filesystem::create_directories(Dir() + "out/Messages/Walkers/");
    WriteFile(Dir() + "out/Messages/Walkers/0000001.html",
              test::MessagePage(1, "a", "Dec 1, 2004", "s", "t"));
    struct Case {
        std::string label, folder, group, file;
    };
    for (const Case& c : {Case{"no such group", Dir() + "out", "Hikers", Dir() + "x.mbox"},
                          Case{"no such folder", Dir() + "none", "Walkers", Dir() + "x.mbox"},
                          Case{"among the saved pages", Dir() + "out", "Walkers",
                               Dir() + "out/Messages/Walkers/x.mbox"}}) {
        const archive::TMboxResult r = archive::WriteGroupMbox(c.folder, c.group, c.file);
        EXPECT_FALSE(r.ok) << c.label;
        EXPECT_TRUE(r.usage) << c.label;
        EXPECT_FALSE(r.failure.empty()) << c.label;
        EXPECT_FALSE(std::filesystem::exists(c.file)) << c.label;
    }
}

}  // namespace
}  // namespace tessaly
