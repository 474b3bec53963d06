#pragma once
// The attributes of an HTML start tag as browsers split them: after the tag's name, a name runs
// up to a blank, "=", "/" or the end; a value follows "=" (blanks around it allowed) and is
// either quoted (up to the same quote, or the end of the tag) or runs up to the next blank.
// Values are returned as written: character references are for the caller to decode.

#include <string_view>
#include <vector>

namespace tessaly {

// The blanks of HTML: space, tab, line feed, form feed and carriage return.
[[nodiscard]] constexpr bool IsHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

struct TTagAttribute {
    std::string_view name;   // as written (case kept)
    std::string_view value;  // empty for an attribute without "="
};

// The attributes of `tag`, the text between "<" and ">", in the order they are written.
[[nodiscard]] std::vector<TTagAttribute> TagAttributeList(std::string_view tag);

}  // namespace tessaly
