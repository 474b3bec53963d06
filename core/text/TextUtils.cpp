/*
 * String helpers over bytes: case-insensitive search and comparison, 1-based positions and copies,
 * replacing, splitting, trimming, and turning text into lines and back. FindText is the one
 * case-insensitive search; ContainsText, ReplaceText and PosFrom with `ignoreCase` all rest on it,
 * and CompareText underlies SameText, StartsText and EndsText. The Pos and Copy functions count
 * from 1 and use 0 for "not found", so callers subtract 1 before indexing a view. There is no
 * shared state; only SplitFirst and DropLastChar change their argument, and every other function
 * returns a new value.
 */
#include "text/TextUtils.h"

#include <algorithm>
#include <cstring>

namespace tessaly {
namespace {

// Counts any byte up to 32 as blank, control characters included, which is wider than IsHtmlSpace;
// the unsigned cast keeps bytes of 0x80 and above from counting.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

}  // namespace

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = UpCase(c);
    return out;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowCase(c);
    return out;
}

// The two constants are the 64-bit FNV-1a offset basis and prime; the unsigned multiply wraps
// modulo 2^64, and empty text returns the basis.
std::uint64_t Fnv1a64(std::string_view text) {
    std::uint64_t h = 1469598103934665603ull;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// The candidates for the first character are found with memchr, one search per letter case, each
// search moving forward only.
std::size_t FindText(std::string_view text, std::string_view part, std::size_t from) {
    // An empty part is found at `from` itself, even when `from` equals the size.
    if (part.empty()) return from <= text.size() ? from : std::string_view::npos;
    // The size test comes first so that `text.size() - part.size()` cannot wrap below zero.
    if (part.size() > text.size() || from > text.size() - part.size())
        return std::string_view::npos;
    const char* data = text.data();
    // For "abcde" and part "cd", `end` is 4, so a match can start only at 0 through 3, and `data[i
    // + k]` stays inside the text.
    const std::size_t end = text.size() - part.size() + 1;  // candidates lie before it
    const char upper = UpCase(part[0]);
    // Only A to Z get a second case to search for; for any other first byte `lower` equals
    // `upper`, and the line below skips the second search.
    const char lower = static_cast<char>(upper >= 'A' && upper <= 'Z' ? upper - 'A' + 'a' : upper);
    auto next = [&](char c, std::size_t at) -> std::size_t {
        if (at >= end) return end;
        const void* hit = std::memchr(data + at, c, end - at);
        return hit == nullptr ? end
                              : static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    };
    std::size_t nextUpper = next(upper, from);
    std::size_t nextLower = lower == upper ? end : next(lower, from);
    for (;;) {
        // This takes the nearer of the two candidates. For "xAbab" with part "ab", the candidates
        // are 1 ('A') and 3 ('a'); at 1 the next byte 'b' matches, so the result is 1.
        const std::size_t i = std::min(nextUpper, nextLower);
        if (i >= end) return std::string_view::npos;
        std::size_t k = 1;
        while (k < part.size() && UpCase(data[i + k]) == UpCase(part[k])) ++k;
        if (k == part.size()) return i;
        // Only the search that produced `i` moves on, and it restarts at `i + 1`, so each byte is
        // scanned at most once per case.
        if (i == nextUpper) nextUpper = next(upper, i + 1);
        if (i == nextLower) nextLower = next(lower, i + 1);
    }
}

bool ContainsText(std::string_view part, std::string_view text) {
    return FindText(text, part, 0) != std::string_view::npos;
}

bool ContainsStr(std::string_view part, std::string_view text) {
    return text.find(part) != std::string_view::npos;
}

// Compares case-folded bytes as unsigned values and returns -1, 0 or 1; when one text is a prefix
// of the other, the shorter one sorts first.
int CompareText(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(UpCase(a[i]));
        auto y = static_cast<unsigned char>(UpCase(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The size check short-circuits, so texts of different lengths are never compared byte by byte.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareText(a, b) == 0;
}

bool StartsText(std::string_view prefix, std::string_view text) {
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view text) {
    return text.size() >= suffix.size() &&
           SameText(text.substr(text.size() - suffix.size()), suffix);
}

bool StartsStr(std::string_view prefix, std::string_view text) {
    return text.substr(0, prefix.size()) == prefix;
}

// Replaces matches that do not overlap, found case-insensitively from left to right, and resumes
// after each match so inserted text is never searched again: "aaa" with search "aa" gives the
// replacement followed by "a". An empty search returns a copy; otherwise FindText would find it at
// `i` forever.
std::string ReplaceText(std::string_view text, std::string_view search,
                        std::string_view replacement) {
    if (search.empty()) return std::string(text);
    std::string out;
    std::size_t i = 0;
    for (std::size_t hit; (hit = FindText(text, search, i)) != std::string_view::npos;
         i = hit + search.size()) {
        out.append(text.substr(i, hit - i)).append(replacement);
    }
    out.append(text.substr(i));
    return out;
}

std::string ReplaceAllStr(std::string_view text, std::string_view search,
                          std::string_view replacement) {
    if (search.empty()) return std::string(text);
    std::string out;
    std::size_t i = 0;
    for (std::size_t hit; (hit = text.find(search, i)) != std::string_view::npos;
         i = hit + search.size()) {
        out.append(text.substr(i, hit - i)).append(replacement);
    }
    out.append(text.substr(i));
    return out;
}

std::string ReplaceChar(std::string_view text, char character, std::string_view replacement) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == character) {
            out.append(replacement);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string SlashToBackslash(std::string_view text) {
    return ReplaceChar(text, '/', "\\");
}
std::string BackslashToSlash(std::string_view text) {
    return ReplaceChar(text, '\\', "/");
}

bool IsAllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsDottedNumber(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// Only "/" separates parts here, so a path with backslashes comes back whole, and a path ending in
// "/" gives "".
std::string ExtractFileName(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The dot is searched for in the name only, so "dir.v/file" has no extension, while ".cfg" counts
// wholly as its extension.
std::string ExtractFileExt(std::string_view path) {
    std::string name = ExtractFileName(path);
    auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string FileNameWithoutExtension(std::string_view path) {
    std::string name = ExtractFileName(path);
    std::string ext = ExtractFileExt(name);
    if (!ext.empty()) name.erase(name.find(ext), ext.size());
    return name;
}

// Without the separator, the whole text moves to `head` and `text` is cleared, so the caller's
// loop ends; otherwise the separator is dropped from both parts.
void SplitFirst(std::string& text, char character, std::string& head) {
    auto at = text.find(character);
    if (at == std::string::npos) {
        head = std::move(text);
        text.clear();
        return;
    }
    head = text.substr(0, at);
    text.erase(0, at + 1);
}

// Stops at the first empty field, so "a,,b" gives only "a" and ",a" gives an empty list, while a
// trailing separator adds nothing.
void SplitToList(std::string_view text, char character, std::vector<std::string>& list) {
    list.clear();
    std::string rest(text);
    std::string head;
    while (!rest.empty()) {
        SplitFirst(rest, character, head);
        if (head.empty()) break;
        list.push_back(head);
    }
}

char LastChar(std::string_view text) {
    return text.empty() ? '\0' : text.back();
}

void DropLastChar(std::string& text) {
    if (!text.empty()) text.pop_back();
}

// `start` counts from 1 and must lie within the text. For 'b' in "abc" from 1, the search starts
// at index 0, finds index 1 and returns position 2.
std::size_t PosFrom(char c, std::string_view text, std::size_t start) {
    if (start < 1 || start > text.size()) return 0;
    auto at = text.find(c, start - 1);
    return at == std::string_view::npos ? 0 : at + 1;
}

std::size_t PosFrom(std::string_view part, std::string_view text, std::size_t start,
                    bool ignoreCase) {
    // Unlike FindText, an empty part here gives 0, which means not found.
    if (start < 1 || start > text.size() || part.empty()) return 0;
    auto at = ignoreCase ? FindText(text, part, start - 1) : text.find(part, start - 1);
    return at == std::string_view::npos ? 0 : at + 1;
}

std::size_t LastPos(char c, std::string_view text) {
    auto at = text.rfind(c);
    return at == std::string_view::npos ? 0 : at + 1;
}

// A 1-based index out of range gives ""; CopyRange below also clamps `count` to the text's end.
std::string CopyFrom(std::string_view text, std::size_t index) {
    if (index < 1 || index > text.size()) return {};
    return std::string(text.substr(index - 1));
}

std::string CopyRange(std::string_view text, std::size_t index, std::size_t count) {
    if (index < 1 || index > text.size()) return {};
    return std::string(text.substr(index - 1, count));
}

// Copies the characters before 1-based `index`: ("abc", 3) gives "ab", and any index past the end
// gives the whole text.
std::string CopyUpTo(std::string_view text, std::size_t index) {
    if (index <= 1) return {};
    return std::string(text.substr(0, std::min(index - 1, text.size())));
}

std::string CopyFirst(std::string_view text, std::size_t count) {
    return std::string(text.substr(0, count));
}

std::string TrimLeft(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return std::string(text.substr(i));
}

std::string TrimRight(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && IsBlank(text[n - 1])) --n;
    return std::string(text.substr(0, n));
}

std::string Trim(std::string_view text) {
    std::size_t i = 0, n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    while (n > i && IsBlank(text[n - 1])) --n;
    return std::string(text.substr(i, n - i));
}

// The comparison is clamped at the text's end, so a part that runs past the end never matches, and
// an empty part matches at any valid index.
bool StartsAt(std::string_view part, std::string_view text, std::size_t index) {
    if (index < 1 || index > text.size()) return false;
    return text.substr(index - 1, part.size()) == part;
}

// Keeps empty fields: n separators give n + 1 pieces, and "" gives one empty piece.
std::vector<std::string> SplitAll(std::string_view text, char c) {
    std::vector<std::string> out;
    std::size_t i = 0;
    for (;;) {
        auto at = text.find(c, i);
        if (at == std::string_view::npos) {
            out.emplace_back(text.substr(i));
            return out;
        }
        out.emplace_back(text.substr(i, at - i));
        i = at + 1;
    }
}

void SplitOnce(std::string_view text, char c, std::string& head, std::string& tail) {
    auto at = text.find(c);
    if (at == std::string_view::npos) {
        head = std::string(text);
        tail.clear();
        return;
    }
    head = std::string(text.substr(0, at));
    tail = std::string(text.substr(at + 1));
}

// CRLF, a lone CR and a lone LF each end a line. A final line end adds no empty line, so "a\n\n"
// gives "a" and "", and "" gives no lines.
std::vector<std::string> TextToLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t j = text.find_first_of("\r\n", i);
        if (j == std::string_view::npos) {
            lines.emplace_back(text.substr(i));
            break;
        }
        lines.emplace_back(text.substr(i, j - i));
        i = j + (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// Every line, the last included, gets "\r\n", so TextToLines returns the same lines for the text
// made here.
std::string LinesToText(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text.append(line).append("\r\n");
    return text;
}

}  // namespace tessaly
