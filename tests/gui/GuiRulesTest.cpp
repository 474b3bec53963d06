/*
 * Checks rules that sit below the windows. FindItem is a case-insensitive substring search from a
 * start index. ItemsStartingWith is a trimmed prefix match. MailToAddress percent-encodes its
 * parts. The group-state cache tells a missing state from an empty one.
 */
#include <gtest/gtest.h>

#include "gui/DesktopLinks.h"
#include "gui/GroupTreeRules.h"
#include "registry/GroupCache.h"
#include "support/TestEnv.h"
#include "text/UrlUtils.h"

namespace tessaly::test {
namespace {

TEST(GroupTreeRules, FindAndStartingWith) {
    const std::vector<std::string> texts = {"<member>", "Abc", "abd", "xab", " abe "};
    struct Case {
        const char* search;
        int from;
        int want;
    };
    // Each case holds a search text, a start index and the expected index. "memb" finding index 0
    // shows that the match may lie anywhere in the text and that the root is searched. A blank
    // search, or a start past the last index, gives -1.
    for (const Case& c : {Case{"AB", 0, 1}, Case{"ab", 2, 2}, Case{"ab", 5, -1}, Case{"memb", 0, 0},
                          Case{"  ", 0, -1}, Case{"zz", 0, -1}}) {
        EXPECT_EQ(gui::FindItem(texts, c.search, c.from), c.want) << c.search << " " << c.from;
    }
    // Both the search and the item texts are trimmed, so " abe " at index 4 matches. "xab" only
    // contains the prefix, so it is left out.
    EXPECT_EQ(gui::ItemsStartingWith(texts, " ab "), (std::vector<int>{1, 2, 4}));
    EXPECT_TRUE(gui::ItemsStartingWith(texts, "<").empty());  // never the root
    EXPECT_EQ(gui::StartingWithMessage(2, true), "2 groups are selected");
}

TEST(DesktopLinks, PercentEncodesWhatTheUserTyped) {
    // "&", CR LF, "=", "?", "#" and "%" are all encoded, so the subject and body cannot break the
    // query string.
    EXPECT_EQ(gui::MailToAddress("a@b.c", "Hi & bye", "line1\r\nx=1?#%"),
              "mailto:a@b.c?subject=Hi%20%26%20bye&body=line1%0D%0Ax%3D1%3F%23%25");
    // UTF-8 text is encoded byte by byte, and the unreserved "-._~" stays as it is.
    EXPECT_EQ(PercentEncode("\xC3\xA9-._~"), "%C3%A9-._~");
}

class GroupCacheStatesTest : public TempHomeTest {};

TEST_F(GroupCacheStatesTest, MissingIsCheckedEmptyIsNot) {
    WriteGroupState("member", "empty", "");
    WriteGroupState("member", "fav", ":U:F");
    EXPECT_EQ(FindGroupState("member", "missing"), std::nullopt);
    // The name is looked up regardless of case, and a stored empty state comes back as "", not as
    // nullopt.
    EXPECT_EQ(FindGroupState("member", "EMPTY"), "");
    EXPECT_TRUE(CachedGroupMarks("member", "missing").checked);
    EXPECT_FALSE(CachedGroupMarks("member", "empty").checked);
    EXPECT_FALSE(CachedGroupMarks("member", "empty").favourite);
    EXPECT_TRUE(CachedGroupMarks("member", "fav").favourite);

    // Each pair is {checked, favourite}. It is written as ":C"/":U" then ":F"/":N", and a name
    // with no state ("new") gets one.
    SaveGroupMarks("member",
                   {{"empty", {true, true}}, {"fav", {true, false}}, {"new", {false, false}}});
    EXPECT_EQ(ReadGroupState("member", "empty"), ":C:F");
    EXPECT_EQ(ReadGroupState("member", "fav"), ":C:N");
    EXPECT_EQ(ReadGroupState("member", "new"), ":U:N");
}

}  // namespace
}  // namespace tessaly::test
