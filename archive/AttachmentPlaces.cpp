/*
 * Decides which saved attachment file belongs to which message. RecordedAttachments reads the
 * group's attachment index from every member folder under the settings folder into a map from name
 * to message number. PlaceAttachments flattens the media tree. For each file it uses the recorded
 * number, or failing that the number MessageOfAttachmentName reads from the name. A number is kept
 * only if it is in the sorted message list; files without one go to unplaced.
 */
#include "archive/AttachmentPlaces.h"

#include <algorithm>
#include <filesystem>

#include "harvest/indexes/AttachmentIndex.h"
#include "platform/FileLock.h"
#include "platform/SpecialFolders.h"

namespace tessaly::archive {
namespace {

namespace fs = std::filesystem;

// The scheme's padding of message numbers ("msg7").
constexpr std::size_t kPadded = 7;

// At most 15 digits, so Number stays far below the int64 limit; an empty string does not count as
// digits.
bool AllDigits(std::string_view s) {
    return !s.empty() && s.size() <= 15 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Assumes `digits` passed AllDigits; no sign or overflow handling.
std::int64_t Number(std::string_view digits) {
    std::int64_t n = 0;
    for (const char c : digits) n = n * 10 + (c - '0');
    return n;
}

// Depth-first. The pointers point into `tree` and stay valid only while it lives.
void Collect(const TMediaFolder& tree, std::vector<const TMediaFile*>& out) {
    for (const TMediaFile& f : tree.files) out.push_back(&f);
    for (const TMediaFolder& sub : tree.folders) Collect(sub, out);
}

}  // namespace

std::int64_t MessageOfAttachmentName(const std::string& rel) {
    const std::size_t slash = rel.find('/');
    if (slash != std::string::npos) {
        // "msg/name": the message's own folder.
        const std::string_view folder(rel.data(), slash);
        // "123/pic.jpg" gives 123. A deeper path ("1/2/x") or a folder that is not all digits
        // gives 0, without trying the file-name schemes.
        return AllDigits(folder) && rel.find('/', slash + 1) == std::string::npos ? Number(folder)
                                                                                  : 0;
    }
    const std::size_t dot = rel.rfind('.');
    // A leading dot (".hidden") is not taken as an extension, so the whole name is the base.
    const std::string_view base(rel.data(),
                                dot == std::string::npos || dot == 0 ? rel.size() : dot);
    const std::size_t first = base.find('_');
    if (first != std::string_view::npos) {
        const std::string_view head = base.substr(0, first), tail = base.substr(first + 1);
        // "msg7_base.ext".
        if (head.size() == kPadded && AllDigits(head)) return Number(head);
        // "msg_idx.ext", "_2" and on after it when the name was taken.
        const std::size_t second = tail.find('_');
        // "123_0.jpg" gives 123, and so does "123_0_2.jpg". substr(0, npos) takes the whole tail
        // when there is no second "_".
        if (AllDigits(head) && AllDigits(tail.substr(0, second)) &&
            (second == std::string_view::npos || AllDigits(tail.substr(second + 1))))
            return Number(head);
    }
    // "base_msg7.ext", perhaps with "_idx" after it when the name was taken.
    for (std::size_t at = base.find('_'); at != std::string_view::npos;
         at = base.find('_', at + 1)) {
        // "name_0000123.jpg": at the "_", digits is "0000123" and after is empty, so 123.
        // "name_0000123_1.jpg" also gives 123 through after == "_1".
        const std::string_view digits = base.substr(at + 1, kPadded);
        const std::string_view after = base.substr(std::min(base.size(), at + 1 + kPadded));
        if (digits.size() == kPadded && AllDigits(digits) &&
            (after.empty() || (after[0] == '_' && AllDigits(after.substr(1)))))
            return Number(digits);
    }
    // A name fitting no scheme shows no message.
    return 0;
}

std::map<std::string, std::int64_t> RecordedAttachments(const std::string& group) {
    std::map<std::string, std::int64_t> out;
    // The records of every member: the folder of each under "Attachments/" in the settings.
    const std::string file = fs::path(AttachmentIndexPath("member", group)).filename().string();
    std::error_code ec;
    // If the settings "Attachments" folder cannot be opened, the loop runs no times and the map
    // stays empty.
    for (const auto& member : fs::directory_iterator(SettingsFolder() + "Attachments", ec)) {
        if (!member.is_directory(ec)) continue;
        try {
            // emplace keeps the first member's number when two records name the same file.
            for (const auto& [name, item] : ReadAttachmentIndex((member.path() / file).string()))
                out.emplace(name, item.message);
        } catch (const EFileError&) {
            // A record that cannot be read places nothing; the names still may.
        }
    }
    return out;
}

TAttachmentPlaces PlaceAttachments(const TMediaFolder& tree,
                                   const std::map<std::string, std::int64_t>& recorded,
                                   const std::vector<std::int64_t>& numbers) {
    TAttachmentPlaces places;
    std::vector<const TMediaFile*> files;
    Collect(tree, files);
    for (const TMediaFile* f : files) {
        const auto it = recorded.find(f->rel);
        const std::int64_t n = it != recorded.end() ? it->second : MessageOfAttachmentName(f->rel);
        // binary_search needs `numbers` sorted. n > 0 keeps out 0, the "none" value.
        if (n > 0 && std::binary_search(numbers.begin(), numbers.end(), n)) {
            places.ofMessage[n].push_back(f);
        } else {
            places.unplaced.push_back(f);
        }
    }
    return places;
}

}  // namespace tessaly::archive
