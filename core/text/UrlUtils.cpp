/*
 * Splits addresses into parts, resolves links and converts percent-encoded text. ParseURL trims
 * the address, tries an ordered chain of shape tests and returns at the first that fits.
 * HostAndPath splits host from path for the rules that have a host. The order matters, since an
 * earlier rule claims text a later one would also accept. ResolveUrl passes http addresses that
 * PlainAbsolute accepts straight through and gives the rest to QUrl, while PlainByte decides for
 * PercentEncode which bytes each TPercentSet leaves alone.
 */
#include "text/UrlUtils.h"

#include <QString>
#include <QUrl>
#include <algorithm>
#include <cstring>

#include "text/TextUtils.h"

namespace tessaly {
namespace {

// The value 0..15 for 0-9, a-f or A-F, and -1 for any other byte, which UrlDecode takes as the end
// of the text.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// host := text[from .. next "/"), path := from that "/" on; no "/": all of it is the host.
void HostAndPath(std::string_view text, std::size_t from, ParsedUrl& out) {
    // Clamping keeps substr from throwing when the start lies past the end; the host then comes
    // out empty.
    if (from > text.size()) from = text.size();
    auto slash = text.find('/', from);
    if (slash == std::string_view::npos) {
        out.host = std::string(text.substr(from));
        return;
    }
    // For "//files.example/a/b" with from 2, the host is "files.example" and the path "/a/b";
    // without a slash the path is left as it was.
    out.host = std::string(text.substr(from, slash - from));
    out.path = std::string(text.substr(slash));
}

bool IsDriveLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether the address is an absolute http address that resolving would give back unchanged:
// a lower-case host and only characters that need no encoding, no "." or ".." segment.
bool PlainAbsolute(const std::string& url) {
    if (url.rfind("http://", 0) != 0) return false;
    const std::size_t hostEnd = std::min(url.find('/', 7), url.size());
    if (hostEnd == 7) return false;
    for (std::size_t i = 7; i < url.size(); ++i) {
        const char c = url[i];
        const bool safe = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          (c >= 'A' && c <= 'Z' && i >= hostEnd) ||
                          std::strchr("-._~:/?=&+", c) != nullptr;
        if (!safe || c == '\0') return false;
    }
    const std::size_t query = std::min(url.find('?'), url.size());
    const std::string_view path = std::string_view(url).substr(hostEnd, query - hostEnd);
    // Any "/." before the query, as in "/a/../b" or "/./x", sends the address to the parser to
    // resolve the dot segments.
    return path.find("/.") == std::string_view::npos;
}

bool PlainByte(unsigned char u, TPercentSet set) {
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
        u == '.' || u == '_')
        return true;
    switch (set) {
        case TPercentSet::Component:
            return u == '~';
        case TPercentSet::Path:
            return u == '~' || u == '/';
        case TPercentSet::Form:
            return u == '*';
    }
    return false;
}

}  // namespace

std::string ResolveUrl(const std::string& base, const std::string& link) {
    // Most addresses the program opens are absolute already: no need for the URL parser.
    if (PlainAbsolute(link)) return link;
    // Only addresses the shortcut turns down are trimmed here; a link with a leading blank fails
    // PlainAbsolute because a blank is not an allowed byte.
    const QUrl resolved =
        QUrl(QString::fromStdString(base)).resolved(QUrl(QString::fromStdString(Trim(link))));
    return resolved.toString(QUrl::FullyEncoded).toStdString();
}

std::string PercentEncode(std::string_view text, TPercentSet set) {
    // Most names are plain from end to end: copied whole.
    if (std::all_of(text.begin(), text.end(),
                    [set](char c) { return PlainByte(static_cast<unsigned char>(c), set); }))
        return std::string(text);
    // u >> 4 and u & 15 pick the two digits: the byte 0xC3 of "é" gives "%C3", and a blank outside
    // Form gives "%20".
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Room for half the bytes growing by two; only a size hint, and the string grows past it as
    // needed.
    out.reserve(text.size() + text.size() / 2);
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (PlainByte(u, set)) {
            out.push_back(c);
        } else if (c == ' ' && set == TPercentSet::Form) {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 15]);
        }
    }
    return out;
}

std::string UrlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c != '%') {
            out.push_back(c);
        } else if (i + 1 < text.size() && text[i + 1] == '%') {
            out.push_back('%');
            ++i;
        } else {
            if (i + 2 >= text.size()) return out;  // fewer than two characters follow
            int hi = HexValue(text[i + 1]);
            int lo = HexValue(text[i + 2]);
            // A pair that is not hexadecimal, as in "%zz", ends decoding too, keeping what came
            // before; "50%" likewise gives "50".
            if (hi < 0 || lo < 0) return out;
            // "%2F" gives 2*16+15 = 47, the byte "/".
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        }
    }
    return out;
}

ParsedUrl ParseURL(std::string_view url) {
    ParsedUrl out;
    const std::string trimmed = Trim(url);
    std::string_view t = trimmed;
    if (t.empty()) return out;

    // 1. Relative paths.
    if (t == "*" || t == "/" || StartsStr("../", t) || StartsStr("./", t)) {
        out.path = trimmed;
        return out;
    }
    // 2. "//host/path", or any other absolute path.
    if (StartsStr("//", t)) {
        HostAndPath(t, 2, out);
        return out;
    }
    if (t.front() == '/') {
        out.path = trimmed;
        return out;
    }
    // 3. Web addresses.
    if (StartsText("http:", t) || StartsText("https:", t)) {
        // The scheme is matched without regard to case but written in lower case;
        // "HTTP:example.com/x" has no "//", so from stays 5 and gives host "example.com", path
        // "/x".
        const bool secure = StartsText("https:", t);
        out.scheme = secure ? "https" : "http";
        std::size_t from = secure ? 6 : 5;
        if (t.substr(from, 2) == "//") from += 2;
        HostAndPath(t, from, out);
        return out;
    }
    // 4. Mail addresses.
    if (StartsText("mailto:", t)) {
        out.scheme = "mailto";
        out.host = Trim(t.substr(7));
        return out;
    }
    auto at = t.find('@');
    if (t.find_first_of("/:\\") == std::string_view::npos && at != std::string_view::npos &&
        at > 0) {
        out.scheme = "mailto";
        out.host = trimmed;
        return out;
    }
    // 5. Files.
    if (StartsText("file:", t)) {
        out.scheme = "file";
        out.path = std::string(t.substr(5));
        return out;
    }
    // A leading backslash or a drive such as "C:\" marks a Windows path.
    if (t.front() == '\\' ||
        (t.size() >= 3 && IsDriveLetter(t[0]) && t[1] == ':' && t[2] == '\\')) {
        out.scheme = "file";
        out.path = trimmed;
        return out;
    }
    // 6. "scheme://host/path" where "://" holds the first "/".
    const auto firstSlash = t.find('/');
    const auto sep = t.find("://");
    if (sep != std::string_view::npos && firstSlash == sep + 1) {
        out.scheme = Trim(t.substr(0, sep));
        HostAndPath(t, sep + 3, out);
        out.host = Trim(out.host);
        out.path = Trim(out.path);
        return out;
    }
    // 7. "host:port/path", "scheme:host/path" or a plain path.
    const auto colon = t.find(':');
    // No colon, or a slash before the first colon as in "dir/a:b", means a plain path.
    if (colon == std::string_view::npos ||
        (firstSlash != std::string_view::npos && firstSlash < colon)) {
        out.path = trimmed;
        return out;
    }
    std::string_view afterColon =
        t.substr(colon + 1, firstSlash == std::string_view::npos ? std::string_view::npos
                                                                 : firstSlash - colon - 1);
    // Digits between the colon and the first slash make a port: "localhost:8080/a" gives host
    // "localhost:8080", path "/a" and no scheme; "news:comp.lang" instead gives scheme "news",
    // host "comp.lang".
    if (IsAllDigits(afterColon)) {
        HostAndPath(t, 0, out);
        return out;
    }
    out.scheme = std::string(t.substr(0, colon));
    HostAndPath(t, colon + 1, out);
    return out;
}

void ParseURL(std::string_view url, std::string& scheme, std::string& host, std::string& path) {
    // Fills the three strings from the struct form, moving the fields out of the local result.
    ParsedUrl p = ParseURL(url);
    scheme = std::move(p.scheme);
    host = std::move(p.host);
    path = std::move(p.path);
}

}  // namespace tessaly
