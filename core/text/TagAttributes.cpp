/*
 * Splits the text of a start tag into name and value views in one forward pass, one entry per
 * attribute, in the order written and with duplicates kept. Every view points into `tag`, so the
 * caller's string must outlive the list.
 */
#include "text/TagAttributes.h"

namespace tessaly {

std::vector<TTagAttribute> TagAttributeList(std::string_view tag) {
    std::vector<TTagAttribute> attrs;
    std::size_t i = 0;
    while (i < tag.size() && !IsHtmlSpace(tag[i])) ++i;  // the tag's own name
    while (i < tag.size()) {
        while (i < tag.size() && (IsHtmlSpace(tag[i]) || tag[i] == '/')) ++i;
        const std::size_t nameStart = i;
        while (i < tag.size() && !IsHtmlSpace(tag[i]) && tag[i] != '=' && tag[i] != '/') ++i;
        // The name loop stops at "=" (a "/" was skipped just above), so an empty name means `i`
        // sits on an "="; stepping past it keeps the loop moving, where leaving `i` in place would
        // spin forever.
        if (i == nameStart) {  // a stray "=" where a name belongs
            ++i;
            continue;
        }
        TTagAttribute attr{tag.substr(nameStart, i - nameStart), {}};
        while (i < tag.size() && IsHtmlSpace(tag[i])) ++i;
        if (i < tag.size() && tag[i] == '=') {
            ++i;
            while (i < tag.size() && IsHtmlSpace(tag[i])) ++i;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                const char quote = tag[i++];
                const std::size_t end = tag.find(quote, i);
                // An unclosed quote takes the rest of the tag: `a="x y` gives the value "x y" and
                // ends the walk.
                const std::size_t stop = end == std::string_view::npos ? tag.size() : end;
                attr.value = tag.substr(i, stop - i);
                i = end == std::string_view::npos ? tag.size() : end + 1;
            } else {
                const std::size_t start = i;
                while (i < tag.size() && !IsHtmlSpace(tag[i])) ++i;
                attr.value = tag.substr(start, i - start);
            }
        }
        attrs.push_back(attr);
    }
    return attrs;
}

}  // namespace tessaly
