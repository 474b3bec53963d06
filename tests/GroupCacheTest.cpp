/*
 * Tests the group-state strings and the registry values that hold the per-profile group cache and
 * the program's own settings. A group's state is a text of colon-separated marks. The pure
 * functions that edit it (WithGroupFlag, WithLastPosition) and read it (GroupMarksOf,
 * LastPositionOf) are checked on literal strings first. Then CacheNewGroups, SetGroupFlag and
 * SetLastPosition are run against the registry under Profiles\<profile>\<group>. Last come the
 * stored user name, password, DLMode, check date and cache switches.
 */
#include <gtest/gtest.h>

#include "registry/GroupCache.h"
#include "registry/ProgramRegistry.h"
#include "registry/RegistryAccess.h"
#include "registry/RegistryLayout.h"
#include "settings/DownloadOptions.h"
#include "settings/DownloadSections.h"
#include "support/TestEnv.h"
#include "text/Scramble.h"

namespace tessaly {
namespace {

// The registry tests expect to start with no cached groups and no NoPass, DLMode or check-date
// value, so this fixture has to provide that.
class GroupCacheTest : public test::TempHomeTest {};

TEST(GroupState, FlagRules) {
    struct Case {
        const char* state;
        TGroupFlag which;
        bool value;
        const char* want;
    };
    // Clearing Check turns "C:N" into ":N:U": C goes, U is appended, and the result gains a
    // leading colon. Setting Favourite drops N and appends F. Empty fields in "::c::n" collapse,
    // and lower-case marks stay as they are.
    const Case cases[] = {
        {"C:N", TGroupFlag::Check, false, ":N:U"},
        {":N:U", TGroupFlag::Favourite, true, ":U:F"},
        {"C:N", TGroupFlag::Check, true, ":C:N"},
        {"C:N:A120", TGroupFlag::Check, false, ":N:A120:U"},
        {"", TGroupFlag::Favourite, true, "F"},
        {"::c::n", TGroupFlag::Favourite, false, ":c:n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithGroupFlag(c.state, c.which, c.value), c.want) << c.state;
}

TEST(GroupState, MarksAndPositions) {
    // An empty state reads as checked and not favourite.
    EXPECT_FALSE(GroupMarksOf(":U:F").checked);
    EXPECT_TRUE(GroupMarksOf(":U:F").favourite);
    EXPECT_TRUE(GroupMarksOf("").checked);
    EXPECT_FALSE(GroupMarksOf("").favourite);

    // An existing A mark is rewritten in place. Without one, the state is normalised and ":A7" is
    // appended. A zero position or an empty state gives nullopt.
    EXPECT_EQ(WithLastPosition(":N:A120:U", 150), ":N:A150:U");
    EXPECT_EQ(WithLastPosition("C:N", 7), ":C:N:A7");
    EXPECT_EQ(WithLastPosition("C:N", 0), std::nullopt);
    EXPECT_EQ(WithLastPosition("", 5), std::nullopt);

    struct Case {
        const char* state;
        std::int64_t want;
    };
    // Only an upper-case A mark holds the position, so "a12:A13" gives 13. Non-digits, a bare A,
    // or a number too large for int64 give -1.
    for (const Case& c :
         {Case{":N:A150:U", 150}, Case{"C:N", -1}, Case{"C:Axy", -1}, Case{"a12:A13", 13},
          Case{"", -1}, Case{"A", -1}, Case{"A99999999999999999999999", -1}}) {
        EXPECT_EQ(LastPositionOf(c.state), c.want) << c.state;
    }
}

TEST_F(GroupCacheTest, CacheOperationsInTheRegistry) {
    EXPECT_TRUE(LoadCachedGroupNames("").empty());
    CacheNewGroups("  ", {"ignored"});
    // Names keep their case in the list, and each new group is stored with the state "C:N".
    CacheNewGroups("member", {"GroupOne", "groupTwo"});
    EXPECT_EQ(LoadCachedGroupNames("member"), (std::vector<std::string>{"GroupOne", "groupTwo"}));
    EXPECT_EQ(
        ReadRegString(RegRoot::CurrentUser, "\\Software\\Tessaly2\\Profiles\\member\\GroupOne"),
        "C:N");

    SetGroupFlag("member", "GroupOne", TGroupFlag::Check, false);
    SetLastPosition("member", "GroupOne", 150);
    // The flag edit and then the position edit both apply: "C:N" becomes ":N:U", and then ":A150"
    // is appended.
    EXPECT_EQ(ReadGroupState("member", "GroupOne"), ":N:U:A150");
    // Group lookup ignores letter case, and a group with no position gives -1.
    EXPECT_EQ(GetLastPosition("member", "groupone"), 150);
    EXPECT_EQ(GetLastPosition("member", "groupTwo"), -1);

    // A position for an uncached group creates no registry value.
    SetLastPosition("member", "NotCached", 5);
    EXPECT_FALSE(
        RegValueExists(RegRoot::CurrentUser, "\\Software\\Tessaly2\\Profiles\\member\\NotCached"));
    // Group names with a key delimiter stay one value.
    CacheNewGroups("member", {"odd\\name"});
    SetGroupFlag("member", "odd\\name", TGroupFlag::Favourite, true);
    EXPECT_EQ(ReadGroupState("member", "odd\\name"), ":C:F");
}

TEST_F(GroupCacheTest, ProgramValues) {
    MarkStartValue();
    EXPECT_EQ(ReadRegString(RegRoot::CurrentUser, "\\Software\\Tessaly2\\StartValue"), "2");

    StoreUserName("member");
    // The name is stored scrambled with kUserNameScrambleKey, and StoredUserName reverses that.
    EXPECT_EQ(ReadRegString(RegRoot::CurrentUser, "\\Software\\Tessaly2\\UMask"),
              ScrambleText("member", kUserNameScrambleKey));
    EXPECT_EQ(StoredUserName(), "member");

    // No NoPass value, or a true one: the password is not stored.
    EXPECT_FALSE(StorePassword("secret"));
    WriteRegValue(RegRoot::CurrentUser, "\\Software\\Tessaly2\\NoPass", true,
                  TRegValueKind::Boolean);
    EXPECT_FALSE(StorePassword("secret"));
    EXPECT_FALSE(RegValueExists(RegRoot::CurrentUser, "\\Software\\Tessaly2\\Persistence"));
    WriteRegValue(RegRoot::CurrentUser, "\\Software\\Tessaly2\\NoPass", false,
                  TRegValueKind::Boolean);
    // Only an explicit false NoPass lets the password be stored.
    EXPECT_TRUE(StorePassword("secret"));
    EXPECT_EQ(StoredPassword(), "secret");

    struct Mode {
        std::uint8_t section;
        std::uint32_t stored;
    };
    // DLMode numbers follow their own order, not the section codes.
    for (Mode m :
         {Mode{SectionCode(TSection::Files), 0}, Mode{SectionCode(TSection::Photos), 1},
          Mode{SectionCode(TSection::Messages), 2}, Mode{SectionCode(TSection::Attachments), 3}}) {
        EXPECT_EQ(SectionToDLMode(m.section), m.stored);
    }
    EXPECT_EQ(ReadDLMode(), SectionCode(TSection::Files));  // missing
    WriteDLMode(SectionCode(TSection::Photos));
    EXPECT_EQ(ReadDLMode(), SectionCode(TSection::Photos));
    WriteDLMode(SectionCode(TSection::Attachments));  // stored as 3, read back as Files
    EXPECT_EQ(ReadDLMode(), SectionCode(TSection::Files));

    EXPECT_FALSE(ReadUpdatedCheckedOn());
    const TDateTime when = EncodeDateTime(2026, 12, 10, 12, 0, 0);
    WriteUpdatedCheckedOn(when);
    EXPECT_DOUBLE_EQ(*ReadUpdatedCheckedOn(), when);
    // The date is stored as a day count plus a fraction of a day, so noon ends in .5.
    EXPECT_DOUBLE_EQ(when, 46366.5);

    EXPECT_FALSE(ReadOldFormat());
    WriteUseCache(true);
    EXPECT_TRUE(ReadUseCache());
}

}  // namespace
}  // namespace tessaly
