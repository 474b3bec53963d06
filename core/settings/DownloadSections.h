#pragma once
// The four sections a run can download, and every name and number each one goes by: one row
// per section. The codes and folder names are kept in users' registries, scripts and output
// folders, so a row's values never change; the front ends read their texts from here too.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tessaly {

enum class TSection { Messages, Attachments, Files, Photos };

struct TSectionInfo {
    TSection section;
    // CurrentSection of the options: the code page fetches are routed by.
    std::uint8_t code;
    // The registry value DLMode's coding of the section.
    std::uint32_t dlMode;
    // The section's folder below the output folder; for Files and Photos also the folder of
    // the index files below the settings folder.
    const char* folder;
    // The desktop program's name of the section: its toolbar caption and progress page.
    const char* label;
    // The command line's --section name (taken in any letter case).
    const char* cliName;
    // The entry of the download chooser's list; -1 when the chooser does not offer it.
    int chooserEntry;
    const char* chooserText;
    // The title of the progress window's page of the section.
    const char* statusTitle;
    // Whether the rows take the Files form (folders and files found, files downloaded).
    bool fileForm;
    // Whether a run takes a range of message numbers per group.
    bool messageRanges;
};

// In the order of TSection.
inline constexpr TSectionInfo kSections[] = {
    {TSection::Messages, 3, 2, "Messages", "Messages", "messages", 2, "Yahoo Message Section Text",
     "Message Section Download Status", false, true},
    {TSection::Attachments, 0, 3, "Attachments", "Attachments", "attachments", -1, "",
     "Embbeded Attachments Download Status", false, true},
    {TSection::Files, 1, 0, "Files", "Files", "files", 0, "Yahoo Files Section Files",
     "Files Section Download Status", true, false},
    {TSection::Photos, 2, 1, "Photos", "Photos", "photos", 1, "Yahoo Photo Section Photos",
     "Photo Section Download Status", true, false},
};

[[nodiscard]] constexpr const TSectionInfo& SectionInfo(TSection section) {
    return kSections[static_cast<std::size_t>(section)];
}
[[nodiscard]] constexpr std::uint8_t SectionCode(TSection section) {
    return SectionInfo(section).code;
}

// The desktop program offers every section but the attachments; where it would show one it
// does not offer (a code or a stored DLMode of the attachments, or an unknown one), it shows
// this one.
inline constexpr TSection kFallbackSection = TSection::Files;

// Whether the desktop program's main window can make the section current.
[[nodiscard]] constexpr bool Offered(TSection section) {
    return SectionInfo(section).chooserEntry >= 0;
}

// The section of an options code; nullopt for a number that is none.
[[nodiscard]] std::optional<TSection> SectionOfCode(std::uint8_t code);
// The section of a --section name, in any letter case.
[[nodiscard]] std::optional<TSection> SectionByName(std::string_view name);
// The section of a chooser entry; nullopt for none.
[[nodiscard]] std::optional<TSection> SectionOfChooserEntry(int entry);
// The sections the chooser lists, in the list's order.
[[nodiscard]] std::vector<TSection> ChooserSections();

}  // namespace tessaly
