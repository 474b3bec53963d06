#include <gtest/gtest.h>

#include <string>

#include "settings/DownloadSections.h"

namespace tessaly {
namespace {

// The numbers and names users already have: DLMode in their registries, --section in their
// scripts, the folders in their output folders. A changed row would strand all of them.
TEST(DownloadSectionsTest, StoredCodesAndNamesStayAsStored) {
    struct Case {
        TSection section;
        int code;
        std::uint32_t dlMode;
        const char* folder;
        const char* cliName;
        int chooserEntry;
    };
    const Case cases[] = {
        {TSection::Messages, 3, 2, "Messages", "messages", 2},
        {TSection::Attachments, 0, 3, "Attachments", "attachments", -1},
        {TSection::Files, 1, 0, "Files", "files", 0},
        {TSection::Photos, 2, 1, "Photos", "photos", 1},
    };
    for (const Case& c : cases) {
        const TSectionInfo& s = SectionInfo(c.section);
        SCOPED_TRACE(c.cliName);
        EXPECT_EQ(s.section, c.section);
        EXPECT_EQ(s.code, c.code);
        EXPECT_EQ(s.dlMode, c.dlMode);
        EXPECT_EQ(std::string(s.folder), c.folder);
        EXPECT_EQ(std::string(s.cliName), c.cliName);
        EXPECT_EQ(s.chooserEntry, c.chooserEntry);
        // Every name reads back as its own section.
        EXPECT_EQ(SectionOfCode(s.code), c.section);
        EXPECT_EQ(SectionByName(c.cliName), c.section);
        EXPECT_EQ(SectionByName(std::string(c.folder)), c.section);  // any letter case
        if (c.chooserEntry >= 0) {
            EXPECT_EQ(SectionOfChooserEntry(c.chooserEntry), c.section);
        }
    }
    EXPECT_EQ(SectionOfCode(4), std::nullopt);
    EXPECT_EQ(SectionByName("message"), std::nullopt);
    EXPECT_EQ(SectionOfChooserEntry(3), std::nullopt);
    EXPECT_EQ(SectionOfChooserEntry(-1), std::nullopt);
    EXPECT_EQ(ChooserSections(),
              (std::vector<TSection>{TSection::Files, TSection::Photos, TSection::Messages}));
    EXPECT_TRUE(Offered(kFallbackSection));
}

}  // namespace
}  // namespace tessaly
