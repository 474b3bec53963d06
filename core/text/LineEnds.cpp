#include "text/LineEnds.h"

#include <cstring>

namespace tessaly {
namespace {

// The next CR or LF of a text from `from`, found with one memchr per kind of line end, each kept
// until it is passed: a page of thousands of lines is scanned in a few vectorised passes rather
// than byte by byte against a set of two.
class TLineEndFinder {
public:
    explicit TLineEndFinder(std::string_view text)
        : text_(text), cr_(Find('\r', 0)), lf_(Find('\n', 0)) {}

    // The position of the next CR or LF at or after `from`, or npos.
    std::size_t Next(std::size_t from) {
        if (cr_ < from) cr_ = Find('\r', from);
        if (lf_ < from) lf_ = Find('\n', from);
        return cr_ < lf_ ? cr_ : lf_;
    }

private:
    std::size_t Find(char c, std::size_t from) const {
        if (from >= text_.size()) return std::string_view::npos;
        const void* at = std::memchr(text_.data() + from, c, text_.size() - from);
        return at == nullptr
                   ? std::string_view::npos
                   : static_cast<std::size_t>(static_cast<const char*>(at) - text_.data());
    }

    std::string_view text_;
    std::size_t cr_, lf_;  // the next of each kind found, or npos
};

// Whether every line of `text` already ends with CR LF (an empty text has no lines).
bool AllCrLf(std::string_view text) {
    if (text.empty()) return true;
    if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n") return false;
    TLineEndFinder ends(text);
    for (std::size_t at = ends.Next(0); at != std::string_view::npos; at = ends.Next(at + 2)) {
        if (text[at] != '\r' || at + 1 >= text.size() || text[at + 1] != '\n') return false;
    }
    return true;
}

}  // namespace

std::string_view CrLfLines(std::string_view text, std::string& buffer) {
    if (AllCrLf(text)) return text;
    buffer.clear();
    buffer.reserve(text.size() + text.size() / 16 + 2);
    TLineEndFinder ends(text);
    std::size_t from = 0;
    for (std::size_t at; (at = ends.Next(from)) != std::string_view::npos;) {
        buffer.append(text.substr(from, at - from));
        buffer += "\r\n";
        from = at + 1;
        if (text[at] == '\r' && from < text.size() && text[from] == '\n') ++from;
    }
    if (from < text.size()) {  // the last line had no line end
        buffer.append(text.substr(from));
        buffer += "\r\n";
    }
    return buffer;
}

}  // namespace tessaly
