/*
 * Builds small pieces of text shared by the site's pages: link paths, JavaScript string literals,
 * readable sizes, hash-based names and the escaping of saved text for display. ShownText does the
 * display escaping, and IsolatedText and PageHead build on it. PageHead and PageFoot wrap every
 * page's body.
 */
#include "archive/SiteText.h"

#include <algorithm>
#include <cstdio>

#include "text/HtmlText.h"
#include "text/TextUtils.h"
#include "text/UrlUtils.h"

namespace tessaly::archive {

std::string UrlPath(std::string_view path) {
    return PercentEncode(path, TPercentSet::Path);
}

std::string JsString(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Plain text up to the next character written otherwise goes across in one piece.
        std::size_t run = i;
        while (run < text.size()) {
            const auto u = static_cast<unsigned char>(text[run]);
            // 0xE2 is the lead byte of U+2028 and U+2029; it stops the run so that the check below
            // can look at the next two bytes.
            if (u < 0x20 || u == '"' || u == '\\' || u == '<' || u == 0xE2) break;
            ++run;
        }
        out.append(text.data() + i, run - i);
        // i now points at the byte that stopped the run; the for loop's ++i steps past it once it
        // has been written.
        i = run;
        if (i == text.size()) break;
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '<') {
            out += "\\u003c";  // never "</script>" inside a script
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else if (u == 0xE2 && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            // U+2028 and U+2029 end lines in older JavaScript.
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // Skips the two continuation bytes that the escape has just replaced.
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

// Uses binary units with one decimal place, or two for gigabytes: 1536 bytes gives "1.5 KB", while
// 1023 stays "1023 bytes".
std::string SizeText(std::uint64_t bytes) {
    char buf[32];
    if (bytes < 1024) {
        std::snprintf(buf, sizeof buf, "%llu bytes", static_cast<unsigned long long>(bytes));
    } else if (bytes < 1024ull * 1024) {
        std::snprintf(buf, sizeof buf, "%.1f KB", static_cast<double>(bytes) / 1024.0);
    } else if (bytes < 1024ull * 1024 * 1024) {
        std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    } else {
        std::snprintf(buf, sizeof buf, "%.2f GB",
                      static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0));
    }
    return buf;
}

std::string HashName(std::string_view text) {
    const std::uint64_t h = Fnv1a64(text);
    char buf[20];
    // Zero-padded, so every name is exactly 16 hex digits.
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

std::string ShownText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t from = 0;
    // Escapes the pending plain span from `from` up to `to`. Each branch below flushes before
    // writing its replacement and then moves `from` past the replaced bytes.
    auto flush = [&](std::size_t to) { out += HtmlEscape(text.substr(from, to - from)); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u < 0x20 && u != '\t' && u != '\n') {
            flush(i);
            // U+2400 + c: the picture of the control character.
            out += "\xE2\x90";
            // Bytes 0x00 to 0x1F map to E2 90 80 through E2 90 9F, which is U+2400 to U+241F; byte
            // 0x1B, for example, gives U+241B.
            out.push_back(static_cast<char>(0x80 + u));
            from = i + 1;
        } else if (u == 0x7F) {
            flush(i);
            out += "\xE2\x90\xA1";  // U+2421, the picture of DEL
            from = i + 1;
        } else if (u == 0xE2 && i + 2 < text.size()) {
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            const auto b2 = static_cast<unsigned char>(text[i + 2]);
            // U+202A..U+202E (embeddings and overrides), U+2066..U+2069 (isolates).
            if ((b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) ||
                (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9)) {
                flush(i);
                from = i + 3;
                // Together with the loop's ++i, this skips all three bytes of the dropped
                // character, which is not written at all.
                i += 2;
            }
        }
    }
    // Writes what follows the last replaced character, or the whole text when nothing was
    // replaced.
    flush(text.size());
    return out;
}

std::string IsolatedText(std::string_view text) {
    return "<bdi>" + ShownText(text) + "</bdi>";
}

// The title goes through ShownText rather than IsolatedText, because a title element holds only
// text, not markup.
std::string PageHead(std::string_view title, std::string_view root) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           ShownText(title) + "</title>\n<link rel=\"stylesheet\" href=\"" + std::string(root) +
           "style.css\">\n</head>\n<body>\n<nav class=\"top\"><a href=\"" + std::string(root) +
           "index.html\">All groups</a> <a href=\"" + std::string(root) +
           "search.html\">Search</a></nav>\n<main>\n";
}

std::string PageFoot() {
    return "</main>\n<footer>Made by Tessaly from the saved pages beside this folder.</footer>\n"
           "</body>\n</html>\n";
}

}  // namespace tessaly::archive
