/*
 * Finds every group folder under an output folder, in either layout, and merges them into one
 * record per group name. The first pass walks each section folder (such as "Messages/") for group
 * subfolders. The second walks the root's own subfolders, skipping hidden ones, the site folder
 * and the section folders, and looks for section folders inside each. Note keeps the first folder
 * seen for a section, so the first pass's folder wins when a group is in both layouts.
 */
#include "archive/ArchiveLayout.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "settings/DownloadSections.h"
#include "text/TextUtils.h"

namespace tessaly::archive {
namespace {

namespace fs = std::filesystem;

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool IsFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Sets one section's absolute folder and its path relative to the output folder, but only while
// that section is still empty.
void Note(TArchiveGroup& g, TSection section, const std::string& folder, const std::string& rel) {
    auto set = [&](std::string& abs, std::string* relOut) {
        if (!abs.empty()) return;  // the default layout's folder wins
        abs = folder;
        if (relOut != nullptr) *relOut = rel;
    };
    switch (section) {
        case TSection::Messages:
            set(g.messages, &g.messagesRel);
            break;
        case TSection::Attachments:
            set(g.attachments, &g.attachmentsRel);
            break;
        case TSection::Files:
            set(g.files, &g.filesRel);
            break;
        case TSection::Photos:
            set(g.photos, &g.photosRel);
            break;
    }
}

}  // namespace

std::vector<TArchiveGroup> FindArchiveGroups(const std::string& outputFolder) {
    std::map<std::string, TArchiveGroup> groups;
    const fs::path root(outputFolder);
    // operator[] creates an empty group the first time a name is seen, so both passes merge into
    // the same record.
    auto group = [&](const std::string& name) -> TArchiveGroup& {
        TArchiveGroup& g = groups[name];
        g.name = name;
        return g;
    };
    std::error_code ec;
    for (const TSectionInfo& section : kSections) {
        const fs::path folder = root / section.folder;
        if (!IsFolder(folder)) continue;
        // With `ec`, a folder that cannot be opened leaves the iterator at its end, and the loop
        // runs no times.
        for (const auto& e : fs::directory_iterator(folder, ec)) {
            const std::string name = e.path().filename().string();
            if (name.empty() || name[0] == '.' || !IsFolder(e.path())) continue;
            // For "Messages" and "DemoGroup": rel is "Messages/DemoGroup/", and the absolute path
            // is outputFolder (already ending in "/") plus rel.
            const std::string rel = std::string(section.folder) + "/" + name + "/";
            Note(group(name), section.section, outputFolder + rel, rel);
        }
    }
    for (const auto& e : fs::directory_iterator(root, ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name[0] == '.' || name == kSiteFolder || !IsFolder(e.path())) continue;
        // A section folder at the root belongs to the default layout, not to a group of the older
        // one.
        if (std::any_of(std::begin(kSections), std::end(kSections),
                        [&](const TSectionInfo& s) { return name == s.folder; }))
            continue;
        for (const TSectionInfo& section : kSections) {
            if (!IsFolder(e.path() / section.folder)) continue;
            const std::string rel = name + "/" + section.folder + "/";
            Note(group(name), section.section, outputFolder + rel, rel);
        }
    }
    std::vector<TArchiveGroup> out;
    for (auto& [name, g] : groups) out.push_back(std::move(g));
    // Groups come out of the map in byte order and are then re-sorted by CompareText.
    std::sort(out.begin(), out.end(), [](const TArchiveGroup& a, const TArchiveGroup& b) {
        const int c = CompareText(a.name, b.name);
        // When CompareText calls two names equal, byte order decides, so the order is fixed.
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return out;
}

}  // namespace tessaly::archive
