#pragma once
// The web archive's files of an output folder (its WARC/ folder) as the site's top page lists
// them: name, size and number of records.

#include <cstdint>
#include <string>
#include <vector>

namespace tessaly::archive {

struct TWarcListEntry {
    std::string name;  // file name in WARC/
    std::uint64_t bytes = 0;
    std::uint64_t records = 0;
    bool endsInPart = false;  // cut by a stopped run; the next run trims it
};

// The .warc.gz files of `outputFolder`/WARC/, by name. Throws EFileError when one cannot be
// read.
[[nodiscard]] std::vector<TWarcListEntry> ListWarcFiles(const std::string& outputFolder);
// The top page's part that lists them ("" when there are none); links are relative to the site.
[[nodiscard]] std::string WarcFilesSection(const std::vector<TWarcListEntry>& files);

}  // namespace tessaly::archive
