#pragma once
// Which saved attachment belongs to which message. The attachment runs record, per member and
// group, which attachment each saved name holds (harvest/indexes/AttachmentIndex.h); a file
// the record names is placed by it. A file no record names (saved by a version that kept no
// record, or under another member's settings) is placed by what its naming scheme shows: the
// message's folder ("123/name"), or its number before or after the name ("123_0.jpg",
// "0000123_name.jpg", "name_0000123.jpg"). A file named only by its own name cannot be placed.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "archive/MediaPages.h"

namespace tessaly::archive {

// The number of the message a saved name shows by the naming schemes (`rel` from the group's
// Attachments folder, "/"-separated), 0 when it shows none.
[[nodiscard]] std::int64_t MessageOfAttachmentName(const std::string& rel);

// What every record kept in the settings folder says of the group's saved names: name (from
// the group's Attachments folder) -> message number. Records that cannot be read are passed
// over.
[[nodiscard]] std::map<std::string, std::int64_t> RecordedAttachments(const std::string& group);

struct TAttachmentPlaces {
    std::map<std::int64_t, std::vector<const TMediaFile*>> ofMessage;  // by name within one
    std::vector<const TMediaFile*> unplaced;
};

// Places every file of `tree` (the group's Attachments folder) by `recorded`, else by its
// name, on a message that is in `numbers` (sorted); the pointers point into `tree`.
[[nodiscard]] TAttachmentPlaces PlaceAttachments(
    const TMediaFolder& tree, const std::map<std::string, std::int64_t>& recorded,
    const std::vector<std::int64_t>& numbers);

}  // namespace tessaly::archive
