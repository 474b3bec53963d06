#include "text/PageCharset.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <cstring>

#include "text/HtmlText.h"
#include "text/TagAttributes.h"
#include "text/TextUtils.h"

namespace tessaly {
namespace {

using namespace std::string_view_literals;

// The head ends well before this; a page without one has its declaration near the top too.
constexpr std::size_t kHeadLimit = 16384;

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsHtmlSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsHtmlSpace(text.back())) text.remove_suffix(1);
    return text;
}

// The value of attribute `name` in the tag `tag` (its text between "<" and ">"), if present.
std::optional<std::string_view> Attribute(std::string_view tag, std::string_view name) {
    for (const TTagAttribute& a : TagAttributeList(tag))
        if (SameText(a.name, name)) return a.value;
    return std::nullopt;
}

// The label after "charset=" in a Content-Type value, as browsers find it.
std::string_view CharsetOfContentType(std::string_view content) {
    const std::size_t at = PosFrom("charset", content, 1, true);
    if (at == 0) return {};
    std::size_t i = at - 1 + 7;
    while (i < content.size() && IsHtmlSpace(content[i])) ++i;
    if (i >= content.size() || content[i] != '=') return {};
    ++i;
    while (i < content.size() && IsHtmlSpace(content[i])) ++i;
    if (i < content.size() && (content[i] == '"' || content[i] == '\'')) {
        const char quote = content[i++];
        const std::size_t end = content.find(quote, i);
        if (end == std::string_view::npos) return {};
        return content.substr(i, end - i);
    }
    const std::size_t from = i;
    while (i < content.size() && !IsHtmlSpace(content[i]) && content[i] != ';') ++i;
    return content.substr(from, i - from);
}

// The converter's name for a label, or nothing for the labels HtmlText reads itself and those
// no page of bytes can be in (UTF-16 and UTF-32 are read as UTF-8, as browsers do; UTF-7 and
// the replacement encodings are refused, as browsers refuse them).
std::optional<std::string> ConverterName(const std::string& label) {
    struct TAlias {
        std::string_view label;
        const char* name;  // nullptr: read by HtmlText
    };
    static constexpr TAlias kAliases[] = {
        {"utf-8", nullptr},
        {"utf8", nullptr},
        {"unicode-1-1-utf-8", nullptr},
        {"utf-16", nullptr},
        {"utf-16le", nullptr},
        {"utf-16be", nullptr},
        {"utf-32", nullptr},
        {"unicode", nullptr},
        {"utf-7", nullptr},
        {"x-user-defined", nullptr},
        {"replacement", nullptr},
        {"hz-gb-2312", nullptr},
        {"iso-2022-cn", nullptr},
        {"iso-2022-cn-ext", nullptr},
        {"iso-8859-1", nullptr},
        {"iso_8859-1", nullptr},
        {"iso8859-1", nullptr},
        {"latin1", nullptr},
        {"l1", nullptr},
        {"us-ascii", nullptr},
        {"ascii", nullptr},
        {"ansi_x3.4-1968", nullptr},
        {"windows-1252", nullptr},
        {"cp1252", nullptr},
        {"x-cp1252", nullptr},
        {"cp819", nullptr},
        {"ibm819", nullptr},
        {"iso-ir-100", nullptr},
        {"shift_jis", "windows-31j"},
        {"shift-jis", "windows-31j"},
        {"sjis", "windows-31j"},
        {"x-sjis", "windows-31j"},
        {"ms_kanji", "windows-31j"},
        {"csshiftjis", "windows-31j"},
        {"ms932", "windows-31j"},
        {"cp932", "windows-31j"},
        {"gb2312", "GB18030"},
        {"gbk", "GB18030"},
        {"x-gbk", "GB18030"},
        {"chinese", "GB18030"},
        {"csgb2312", "GB18030"},
        {"gb_2312-80", "GB18030"},
        {"gb_2312", "GB18030"},
        {"iso-ir-58", "GB18030"},
        {"cp936", "GB18030"},
        {"windows-936", "GB18030"},
        {"euc-cn", "GB18030"},
        {"big5", "Big5-HKSCS"},
        {"big-5", "Big5-HKSCS"},
        {"cn-big5", "Big5-HKSCS"},
        {"x-x-big5", "Big5-HKSCS"},
        {"csbig5", "Big5-HKSCS"},
        {"euc-kr", "windows-949"},
        {"ks_c_5601-1987", "windows-949"},
        {"ks_c_5601-1989", "windows-949"},
        {"korean", "windows-949"},
        {"cseuckr", "windows-949"},
        {"iso-ir-149", "windows-949"},
        {"iso-8859-9", "windows-1254"},
        {"latin5", "windows-1254"},
        {"iso-8859-11", "windows-874"},
        {"tis-620", "windows-874"},
    };
    for (const TAlias& a : kAliases) {
        if (label == a.label) {
            if (a.name == nullptr) return std::nullopt;
            return std::string(a.name);
        }
    }
    if (label.starts_with("utf-16") || label.starts_with("utf-32")) return std::nullopt;
    return label;
}

// Whether `page` holds a byte above 0x7F or one of the shifts of the ISO-2022 encodings (ESC, SO):
// a page of other bytes reads alike in every character set a converter is asked for.
bool HoldsNonAscii(std::string_view page, bool& high) {
    high = false;
    for (const char c : page) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            high = true;
            return true;
        }
    }
    return std::memchr(page.data(), 0x1B, page.size()) != nullptr ||
           std::memchr(page.data(), 0x0E, page.size()) != nullptr;
}

}  // namespace

std::string DeclaredCharset(std::string_view page) {
    std::string_view head = page.substr(0, kHeadLimit);
    // What follows the head is the page's text, not its declaration.
    if (const std::size_t body = PosFrom("<body", head, 1, true); body != 0)
        head = head.substr(0, body - 1);
    std::string own;
    if (head.starts_with("<?xml"sv)) {
        const std::size_t end = head.find("?>");
        if (end != std::string_view::npos) {
            if (const auto v = Attribute(head.substr(2, end - 2), "encoding"))
                own = LowerCase(Trimmed(*v));
        }
    }
    std::size_t at = PosFrom("<meta", head, 1, true);
    while (at != 0) {
        const std::size_t start = at - 1 + 1;
        const std::size_t end = head.find('>', start);
        if (end == std::string_view::npos) break;
        const std::string_view tag = head.substr(start, end - start);
        const auto equiv = Attribute(tag, "http-equiv");
        if (equiv && SameText(Trimmed(*equiv), "content-type")) {
            if (const auto content = Attribute(tag, "content")) {
                const std::string_view label = Trimmed(CharsetOfContentType(*content));
                if (!label.empty()) return LowerCase(label);
            }
        } else if (own.empty()) {
            if (const auto charset = Attribute(tag, "charset")) own = LowerCase(Trimmed(*charset));
        }
        at = PosFrom("<meta", head, end + 1, true);
    }
    return own;
}

std::optional<std::string> PageInUtf8(std::string_view page) {
    const std::string label = DeclaredCharset(page);
    if (label.empty()) return std::nullopt;
    const auto name = ConverterName(label);
    if (!name) return std::nullopt;
    bool high = false;
    if (!HoldsNonAscii(page, high)) return std::nullopt;
    if (high && IsValidUtf8(page)) return std::nullopt;
    QStringDecoder decoder(name->c_str());
    if (!decoder.isValid()) return std::nullopt;
    const QString text =
        decoder.decode(QByteArrayView(page.data(), static_cast<qsizetype>(page.size())));
    return text.toStdString();
}

}  // namespace tessaly
