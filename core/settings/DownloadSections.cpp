/*
 * Looks sections up in the kSections table by options code, command-line name or chooser entry,
 * and lists the sections the chooser offers in its order; each lookup scans all rows and gives
 * nullopt when none matches.
 */
#include "settings/DownloadSections.h"

#include <algorithm>

#include "text/TextUtils.h"

namespace tessaly {

// SectionInfo indexes kSections by the enum value, so row i must describe section i; the build
// fails if a row moves.
static_assert(
    [] {
        for (std::size_t i = 0; i < std::size(kSections); ++i)
            if (static_cast<std::size_t>(kSections[i].section) != i) return false;
        return true;
    }(),
    "kSections holds one row per section, in the order of TSection");

std::optional<TSection> SectionOfCode(std::uint8_t code) {
    for (const TSectionInfo& s : kSections)
        if (s.code == code) return s.section;
    return std::nullopt;
}

std::optional<TSection> SectionByName(std::string_view name) {
    for (const TSectionInfo& s : kSections)
        if (SameText(name, s.cliName)) return s.section;
    return std::nullopt;
}

std::optional<TSection> SectionOfChooserEntry(int entry) {
    // Without this check, -1 would match rows the chooser does not offer, such as Attachments.
    if (entry < 0) return std::nullopt;
    for (const TSectionInfo& s : kSections)
        if (s.chooserEntry == entry) return s.section;
    return std::nullopt;
}

std::vector<TSection> ChooserSections() {
    std::vector<const TSectionInfo*> offered;
    for (const TSectionInfo& s : kSections)
        if (s.chooserEntry >= 0) offered.push_back(&s);
    // Sorted by entry, not by enum order: Files (0), Photos (1), Messages (2).
    std::sort(offered.begin(), offered.end(), [](const TSectionInfo* a, const TSectionInfo* b) {
        return a->chooserEntry < b->chooserEntry;
    });
    std::vector<TSection> list;
    for (const TSectionInfo* s : offered) list.push_back(s->section);
    return list;
}

}  // namespace tessaly
