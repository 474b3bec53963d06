/*
 * Decodes runs of HTML text into UTF-8: character references become code points, and bytes above
 * 0x7F are read either as UTF-8 or as Windows-1252. AppendDecoded is the shared loop. It copies
 * ASCII stretches in one piece, hands each '&' to ReadReference and each high byte to
 * Utf8SequenceLength or FromWindows1252, then writes the resulting code point through AppendUtf8.
 * The character set comes from a callable asked only at a high byte, so the TLazyCharset overload
 * runs CharsetOfPage, and through it IsValidUtf8, only when a text needs it. HtmlEscape works the
 * other way, writing four markup characters as references.
 */
#include "text/HtmlText.h"

#include <array>
#include <cstring>

#include "text/PageCharset.h"
#include "text/TextUtils.h"

namespace tessaly {
namespace {

// Written for a byte that is not valid UTF-8, and for numeric references to zero, to surrogates or
// to values beyond U+10FFFF.
constexpr std::uint32_t kReplacement = 0xFFFD;

// The named references of HTML 4 for U+00A0 to U+00FF, in code point order.
// Views, so a look-up compares lengths before bytes and never measures a name.
constexpr std::array<std::string_view, 96> kLatin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// A name outside the Latin-1 block, whose code point cannot be derived from its position in a
// table.
struct TNamedReference {
    std::string_view name;
    std::uint32_t codePoint;
};
// Searched only after kLatin1Names misses. Names are compared case-sensitively, so "Yuml" here and
// "yuml" there stay distinct.
constexpr TNamedReference kOtherNames[] = {
    {"quot", 34},     {"amp", 38},      {"apos", 39},     {"lt", 60},       {"gt", 62},
    {"OElig", 338},   {"oelig", 339},   {"Scaron", 352},  {"scaron", 353},  {"Yuml", 376},
    {"fnof", 402},    {"circ", 710},    {"tilde", 732},   {"ensp", 8194},   {"emsp", 8195},
    {"thinsp", 8201}, {"zwnj", 8204},   {"zwj", 8205},    {"lrm", 8206},    {"rlm", 8207},
    {"ndash", 8211},  {"mdash", 8212},  {"lsquo", 8216},  {"rsquo", 8217},  {"sbquo", 8218},
    {"ldquo", 8220},  {"rdquo", 8221},  {"bdquo", 8222},  {"dagger", 8224}, {"Dagger", 8225},
    {"bull", 8226},   {"hellip", 8230}, {"permil", 8240}, {"prime", 8242},  {"Prime", 8243},
    {"lsaquo", 8249}, {"rsaquo", 8250}, {"euro", 8364},   {"trade", 8482},  {"larr", 8592},
    {"uarr", 8593},   {"rarr", 8594},   {"darr", 8595},   {"harr", 8596},   {"spades", 9824},
    {"clubs", 9827},  {"hearts", 9829}, {"diams", 9830}};

// Windows-1252's characters for the bytes 0x80 to 0x9F (the five it leaves out stay as the
// control characters of ISO-8859-1).
constexpr std::array<std::uint16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only 0x80 to 0x9F differ from ISO-8859-1; every other byte is its own code point. For example,
// 0x96 gives index 0x16 of the table, which is 0x2013.
std::uint32_t FromWindows1252(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kWindows1252High[byte - 0x80];
    return byte;
}

// The length of the valid UTF-8 sequence at the start of `text`, 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text, std::uint32_t& codePoint) {
    // The first byte is read unchecked, so `text` must not be empty; both callers pass a suffix
    // that starts before the end.
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80) {
        codePoint = b0;
        return 1;
    }
    std::size_t length = 0;
    std::uint32_t min = 0;
    // 0xC0 and 0xC1 are left out because they could only encode values below 0x80. Lead bytes
    // above 0xF4 would start values beyond U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, codePoint = b0 & 0x1Fu, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, codePoint = b0 & 0x0Fu, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, codePoint = b0 & 0x07u, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid.
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Every continuation byte must have the form 10xxxxxx; its low six bits are shifted in.
        if ((b & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (b & 0x3Fu);
    }
    // This rejects overlong forms, values above U+10FFFF and surrogates. E0 80 80 decodes to 0,
    // below the 0x800 minimum; ED A0 80 decodes to 0xD800; F4 90 80 80 decodes to 0x110000.
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// The code point is the table index plus 0xA0: "eacute" sits at index 73, giving 0xE9. 0 means
// unknown, which no name maps to.
std::uint32_t NamedReference(std::string_view name) {
    for (std::size_t i = 0; i < kLatin1Names.size(); ++i) {
        if (name == kLatin1Names[i]) return static_cast<std::uint32_t>(0xA0 + i);
    }
    for (const auto& r : kOtherNames) {
        if (name == r.name) return r.codePoint;
    }
    return 0;
}

// Checks ASCII ranges directly, so the result does not depend on the locale.
bool IsAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The character of the reference at the start of `text` (which begins with "&") and how many
// bytes it takes; 0 characters when it is none. The few references browsers also take without
// the ";" are taken without it.
std::size_t ReadReference(std::string_view text, std::uint32_t& codePoint) {
    // The name scan stops after 12 characters; a longer run of letters and digits names nothing in
    // the tables, so it is not a reference.
    constexpr std::size_t kLongest = 12;
    // A numeric reference needs at least "&#" and one more byte.
    if (text.size() >= 3 && text[1] == '#') {
        const bool hex = text[2] == 'x' || text[2] == 'X';
        std::size_t i = hex ? 3 : 2;
        std::uint32_t value = 0;
        const std::size_t start = i;
        // At most eight digits are read, so even "FFFFFFFF" fits in 32 bits without overflow;
        // further digits stay as text. For example, "&#x1F600;" yields 0x1F600 with i at 8, and
        // the ";" makes the length 9.
        for (; i < text.size() && i < start + 8; ++i) {
            const char c = text[i];
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (digit < 0) break;
            value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(digit);
        }
        // "&#;" and "&#x;" have no digits and are not references.
        if (i == start) return 0;
        // The ";" is optional for numeric references and is consumed when present.
        if (i < text.size() && text[i] == ';') ++i;
        // C1 values are read as Windows-1252: "&#150;" becomes 0x96 and then 0x2013.
        if (value >= 0x80 && value <= 0x9F)
            value = FromWindows1252(static_cast<unsigned char>(value));
        // An unusable value still consumes the reference, but it becomes U+FFFD.
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            value = kReplacement;
        codePoint = value;
        return i;
    }
    std::size_t i = 1;
    while (i < text.size() && i <= kLongest && IsAsciiAlnum(text[i])) ++i;
    // "&" followed by a blank or punctuation is not a reference.
    if (i == 1) return 0;
    const std::string_view name = text.substr(1, i - 1);
    const std::uint32_t value = NamedReference(name);
    // An unknown name returns 0, and the caller then writes the "&" as plain text.
    if (value == 0) return 0;
    const bool semicolon = i < text.size() && text[i] == ';';
    // Without ";", only these five are accepted: "&amp" decodes, while "&eacute" stays as text.
    if (!semicolon && name != "amp" && name != "lt" && name != "gt" && name != "quot" &&
        name != "nbsp")
        return 0;
    codePoint = value;
    // The length counts the "&" and any ";": "&lt;" takes 4 bytes.
    return semicolon ? i + 1 : i;
}

}  // namespace

// An empty text is valid.
bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of ASCII are the common case: skip them eight bytes at a time.
        while (i + 8 <= text.size()) {
            std::uint64_t word;
            // memcpy reads the eight bytes without any alignment requirement. A set high bit drops
            // back to the byte-wise check at the same position.
            std::memcpy(&word, text.data() + i, 8);
            if ((word & 0x8080808080808080ull) != 0) break;
            i += 8;
        }
        if (i >= text.size()) break;
        std::uint32_t codePoint = 0;
        const std::size_t length = Utf8SequenceLength(text.substr(i), codePoint);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// A declared UTF-8 is taken as it stands, even if the bytes are invalid; those bytes then decode
// as U+FFFD. A page of plain ASCII counts as UTF-8.
TPageCharset CharsetOfPage(std::string_view page) {
    const std::string declared = DeclaredCharset(page);
    if (declared == "utf-8" || declared == "utf8") return TPageCharset::Utf8;
    return IsValidUtf8(page) ? TPageCharset::Utf8 : TPageCharset::Windows1252;
}

// For example, 0xE9 gives 0xC0|3 = C3 and then 0x80|0x29 = A9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

namespace {

// `charset()` gives the character set, asked for at the first byte above 0x7F only.
template <typename Charset>
void AppendDecoded(std::string& out, std::string_view text, Charset&& charset, bool plainBlanks) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Plain ASCII up to the next reference or byte above 0x7F goes across in one piece. It
        // is looked through eight bytes at a time: a byte is '&' when it XOR '&' is zero, found
        // by the usual test for a zero byte, and the high bits show the bytes above 0x7F.
        std::size_t run = i;
        // Bulk scan eight bytes at a time.
        while (run + 8 <= text.size()) {
            std::uint64_t eight;
            std::memcpy(&eight, text.data() + run, 8);
            const std::uint64_t x = eight ^ 0x2626262626262626ull;
            // (x - 0x01..) & ~x sets a byte's high bit when that byte of x is zero, and OR-ing
            // `eight` adds the bytes above 0x7F. A false positive can only follow a real match,
            // and any hit just hands over to the byte loop below, which finds the exact position.
            if ((((x - 0x0101010101010101ull) & ~x) | eight) & 0x8080808080808080ull) break;
            run += 8;
        }
        while (run < text.size() && text[run] != '&' &&
               static_cast<unsigned char>(text[run]) < 0x80)
            ++run;
        out.append(text.data() + i, run - i);
        i = run;
        if (i >= text.size()) break;
        std::uint32_t cp = 0;
        if (text[i] == '&') {
            const std::size_t length = ReadReference(text.substr(i), cp);
            // An unknown reference keeps its "&", and scanning resumes at the next byte, so
            // "&foo;" is copied unchanged.
            if (length == 0) {
                out.push_back('&');
                ++i;
                continue;
            }
            i += length;
        } else if (charset() == TPageCharset::Utf8) {
            const std::size_t length = Utf8SequenceLength(text.substr(i), cp);
            // One bad byte becomes one U+FFFD, and decoding resumes at the next byte. "caf\xE9 "
            // read as UTF-8 gives "caf", then EF BF BD, then " ".
            if (length == 0) {
                cp = kReplacement;
                ++i;
            } else {
                i += length;
            }
        } else {
            cp = FromWindows1252(static_cast<unsigned char>(text[i]));
            ++i;
        }
        // A non-breaking space from "&nbsp;", from the byte 0xA0 in Windows-1252 or from C2 A0 in
        // UTF-8 all become a blank.
        if (plainBlanks && cp == 0xA0) cp = ' ';
        AppendUtf8(out, cp);
    }
}

}  // namespace

// The known character set is captured by value.
void AppendHtmlText(std::string& out, std::string_view text, TPageCharset charset,
                    bool plainBlanks) {
    AppendDecoded(
        out, text, [charset] { return charset; }, plainBlanks);
}

// The result is cached in the caller's TLazyCharset, so later texts of the same page skip the
// check.
void AppendHtmlText(std::string& out, std::string_view text, TLazyCharset& charset,
                    bool plainBlanks) {
    AppendDecoded(
        out, text, [&charset] { return charset.Get(); }, plainBlanks);
}

// The single quote and all bytes above 0x7F pass through unchanged. An empty text gives an empty
// string.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    // For an 80-byte text this reserves 80 + 10 + 16 = 106 bytes.
    out.reserve(text.size() + text.size() / 8 + 16);  // a few references without growing
    // The runs between the characters written as references go across in one piece.
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* reference = nullptr;
        switch (text[i]) {
            case '&':
                reference = "&amp;";
                break;
            case '<':
                reference = "&lt;";
                break;
            case '>':
                reference = "&gt;";
                break;
            case '"':
                reference = "&quot;";
                break;
            default:
                // `from` stays put, so ordinary characters pile up into one run.
                continue;
        }
        out.append(text.data() + from, i - from);
        out += reference;
        from = i + 1;
    }
    // Copies the tail after the last escaped character, or the whole text if none was escaped.
    out.append(text.data() + from, text.size() - from);
    return out;
}

}  // namespace tessaly
