// Saved pages in the character sets groups were written in, made here with the C library's
// iconv from known texts: the site's list page, its search index and the mbox export all show
// the texts, and the saved pages stay as they were.
#include <gtest/gtest.h>
#include <iconv.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <filesystem>

#include "archive/MboxWriter.h"
#include "archive/SiteBuilder.h"
#include "support/MessagePages.h"
#include "support/PythonReader.h"
#include "support/TestEnv.h"
#include "text/PageCharset.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// `utf8` in `charset`, by iconv; nothing when iconv cannot.
std::optional<std::string> Encoded(const std::string& utf8, const std::string& charset) {
    iconv_t cd = ::iconv_open(charset.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in = utf8, out(utf8.size() * 4 + 16, '\0');
    char* inp = in.data();
    char* outp = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    const std::size_t done = ::iconv(cd, &inp, &inLeft, &outp, &outLeft);
    // The final shift back to ASCII of the stateful encodings (ISO-2022-JP).
    const std::size_t flushed = ::iconv(cd, nullptr, nullptr, &outp, &outLeft);
    ::iconv_close(cd);
    if (done == static_cast<std::size_t>(-1) || flushed == static_cast<std::size_t>(-1))
        return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

// Each message of an mbox file as JSON: the decoded subject and the text, whatever the
// transfer encoding and however many parts.
constexpr const char* kReader = R"PY(
import email.header, json, mailbox, sys
out = []
for m in mailbox.mbox(sys.argv[1]):
    subject = str(email.header.make_header(email.header.decode_header(m["Subject"])))
    text = next(p for p in m.walk() if p.get_content_type() == "text/plain")
    body = text.get_payload(decode=True).decode(text.get_content_charset() or "utf-8")
    out.append({"subject": subject, "text": body})
print(json.dumps(out))
)PY";

struct Case {
    const char* charset;  // as the page declares it (and iconv names it)
    const char* subject;  // UTF-8
    const char* text;     // UTF-8, of words the search cuts whole
    const char* word;     // a word of the text as the search index holds it
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.charset;
}

const Case kCases[] = {
    {"Shift_JIS", "日本語の掲示板", "東京で会いましょう", "東京"},
    {"ISO-2022-JP", "お知らせ", "東京<大阪&名古屋", "大阪"},
    {"EUC-JP", "カタカナ", "東京の天気", "天気"},
    {"GB2312", "中文邮件", "北京欢迎你", "北京"},
    {"GBK", "中文邮件", "北京欢迎你", "欢迎"},
    {"GB18030", "中文邮件", "北京欢迎你", "迎你"},
    {"Big5", "中文郵件", "臺北歡迎你", "臺北"},
    {"EUC-KR", "한국어 메일", "안녕하세요 서울", "서울"},
    {"KOI8-R", "Привет", "Москва зимой", "москва"},
    {"ISO-8859-1", "Café", "crème brûlée", "crème"},
    {"ISO-8859-2", "Zażółć", "gęślą jaźń", "jaźń"},
    {"ISO-8859-3", "Ħal Ġebel", "ħobż ġdid", "ħobż"},
    {"ISO-8859-4", "Ļaudis", "ņemt ķēde", "ķēde"},
    {"ISO-8859-5", "Привет", "Москва зимой", "зимой"},
    {"ISO-8859-6", "مرحبا", "السلام عليكم", "عليكم"},
    {"ISO-8859-7", "Καλημέρα", "Αθήνα σήμερα", "αθήνα"},
    {"ISO-8859-8", "שלום", "ירושלים היום", "ירושלים"},
    {"ISO-8859-9", "İstanbul", "güzel şehir", "şehir"},
    {"ISO-8859-10", "Þórður", "ŋorð ŧest", "ŋorð"},
    {"ISO-8859-11", "สวัสดี", "กรุงเทพ", "กร"},
    {"ISO-8859-13", "Ąžuolas", "Vilnius žiemą", "žiemą"},
    {"ISO-8859-14", "Ŵyn", "ẁyth ŷch", "ŷch"},
    {"ISO-8859-15", "Œuvre", "cœur €", "cœur"},
    {"windows-1250", "Zażółć", "gęślą jaźń", "gęślą"},
    {"windows-1251", "Привет", "Киев весной", "весной"},
    {"windows-1252", "Café", "naïve “quotes”", "naïve"},
    {"windows-1253", "Καλημέρα", "Αθήνα σήμερα", "σήμερα"},
    {"windows-1254", "İstanbul", "güzel şehir", "güzel"},
    {"windows-1255", "שלום", "ירושלים היום", "היום"},
    {"windows-1256", "مرحبا", "السلام عليكم", "السلام"},
    {"windows-1257", "Ąžuolas", "Vilnius žiemą", "vilnius"},
    {"windows-1258", "Đưa", "Ơn Đưa", "đưa"},
};

class CharsetsTest : public test::TempHomeTest {};

TEST_F(CharsetsTest, EveryCharacterSetReadsInTheSiteTheSearchAndTheMbox) {
    const std::string out = Dir() + "out/";
    const std::string folder = out + "Messages/Langs/";
    fs::create_directories(folder);
    std::map<std::string, std::string> saved;
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        // The text goes into the page as HTML: "<" and "&" as references.
        std::string html;
        for (const char ch : std::string(c.text)) {
            html += ch == '<'   ? std::string("&lt;")
                    : ch == '&' ? std::string("&amp;")
                                : std::string(1, ch);
        }
        const auto subject = Encoded(c.subject, c.charset);
        const auto body = Encoded(html, c.charset);
        ASSERT_TRUE(subject && body) << c;
        char name[32];
        std::snprintf(name, sizeof name, "%07zu.html", i + 1);
        const std::string page =
            test::MessagePage(static_cast<std::int64_t>(i + 1), "Erin", "Tue Dec 14, 2004 9:05 pm",
                              *subject, *body, c.charset);
        WriteFile(folder + name, page);
        saved[name] = page;
    }

    const archive::TSiteResult built = archive::BuildArchiveSite(out);
    ASSERT_TRUE(built.ok) << built.failure;
    const std::string list = ReadFile(out + "Archive/groups/Langs/numbers-0000000.html");
    std::string index;
    for (const auto& e : fs::recursive_directory_iterator(out + "Archive/search/Langs"))
        if (e.is_regular_file()) index += ReadFile(e.path().string());
    const archive::TMboxResult mbox = archive::WriteGroupMbox(out, "Langs", Dir() + "langs.mbox");
    ASSERT_TRUE(mbox.ok) << mbox.failure;
    const QJsonArray messages =
        test::PythonJsonArray(kReader, Dir() + "reader.py", Dir() + "langs.mbox");
    ASSERT_EQ(messages.size(), static_cast<qsizetype>(std::size(kCases)));

    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        EXPECT_NE(list.find(c.subject), std::string::npos) << c;
        EXPECT_NE(index.find("\"" + std::string(c.word) + "\""), std::string::npos) << c;
        const QJsonObject m = messages[static_cast<qsizetype>(i)].toObject();
        EXPECT_EQ(m["subject"].toString().toStdString(), c.subject) << c;
        EXPECT_EQ(m["text"].toString().toStdString(), std::string(c.text) + "\n") << c;
    }
    for (const auto& [name, page] : saved) EXPECT_EQ(ReadFile(folder + name), page) << name;
}

// Which declaration counts: the HTTP equivalent first, then the page's own, in the head only.
TEST(PageCharset, TheHttpEquivalentCountsFirstThenThePagesOwn) {
    struct Declared {
        const char* page;
        const char* charset;
    };
    const Declared cases[] = {
        {"<html><head><meta charset=\"EUC-JP\"><meta http-equiv=\"Content-Type\" "
         "content=\"text/html; charset=Shift_JIS\"></head>",
         "shift_jis"},
        {"<meta HTTP-EQUIV='content-type' CONTENT='text/html;charset = \"KOI8-R\"'>", "koi8-r"},
        {"<head><meta charset=' Big5 '></head><body>", "big5"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-7\"?><html><head></head>", "iso-8859-7"},
        {"<html><head><title>charset=utf-8</title></head>", ""},
        {"<html><body><meta charset=\"EUC-KR\"></body>", ""},
        {"<meta name=\"x\" content=\"charset=GBK\">", ""},
    };
    for (const Declared& d : cases) EXPECT_EQ(DeclaredCharset(d.page), d.charset) << d.page;
}

// A page converted only where reading its bytes as they are would go wrong, and one that
// declares what no converter knows read by the fallback.
TEST(PageCharset, PagesAreConvertedOnlyWhenTheirBytesNeedIt) {
    struct Converted {
        std::string page;
        std::optional<std::string> utf8;
    };
    const std::string head = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=";
    const Converted cases[] = {
        {head + "Shift_JIS\">plain", std::nullopt},
        {head + "Shift_JIS\">\x93\x8c\x8b\x9e", head + "Shift_JIS\">東京"},
        {head + "ISO-2022-JP\">\x1b$BEl5~\x1b(B", head + "ISO-2022-JP\">東京"},
        {head + "KOI8-R\">\xd0\xb0 valid UTF-8", std::nullopt},
        {head + "ISO-8859-1\">caf\xe9", std::nullopt},
        {head + "x-no-such-set\">caf\xe9", std::nullopt},
        {head + "UTF-7\">+ZeVnLIqe-", std::nullopt},
    };
    for (const Converted& c : cases) EXPECT_EQ(PageInUtf8(c.page), c.utf8) << c.page;
}

}  // namespace
}  // namespace tessaly
