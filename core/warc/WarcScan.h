#pragma once
// Reading back the WARC files the program wrote: how many records a file holds and where its last
// complete one ends, the index of its responses, and the repair of the files a killed run left.

#include <cstdint>
#include <string>
#include <vector>

#include "warc/Cdxj.h"

namespace tessaly {

struct TWarcFileScan {
    std::uint64_t records = 0;        // complete records (gzip members)
    std::uint64_t completeBytes = 0;  // where the last complete record ends
    std::uint64_t fileSize = 0;
    std::vector<TCdxjEntry> index;  // of the responses, when asked for
    [[nodiscard]] bool EndsInPart() const { return completeBytes < fileSize; }
};

// Reads every gzip member of `path`; a member that is cut short or broken ends the scan. Throws
// EFileError when the file cannot be read.
[[nodiscard]] TWarcFileScan ScanWarcFile(const std::string& path, bool withIndex);

struct TWarcRepair {
    std::string file;            // full path
    std::uint64_t records = 0;   // complete records kept
    std::uint64_t bytesCut = 0;  // of the partial record at its end
    bool removed = false;        // nothing complete in it: the file was removed
};

// A run writes a file's index when it closes the file, so a WARC file of `folder` without its
// index is one a killed run left: each such file is trimmed after its last complete record
// (removed when it holds none) and gets its index. Returns the files that were cut or removed.
// Throws EFileError when a file cannot be read, trimmed or indexed.
[[nodiscard]] std::vector<TWarcRepair> RepairWarcFolder(const std::string& folder);
// "WARC/NAME ended in a partial record (the run that wrote it was killed); trimmed to its N
// complete records"
[[nodiscard]] std::string WarcRepairText(const TWarcRepair& repair);

}  // namespace tessaly
