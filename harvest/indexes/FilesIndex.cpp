/*
 * Reads and writes one download index, a settings file with one section per folder and one "Y" key
 * per item that arrived. The static helpers turn file URLs and folder paths into keys and section
 * names that fit one line of the file. The constructor loads the file once; when loading throws
 * EFileError it keeps the reason and uses an empty index, and Has and Entries query that loaded
 * copy. Each Record overload opens the file anew through WriteIndex, adds its entries and writes
 * it, returning a reason text instead of throwing EFileError.
 */
#include "harvest/indexes/FilesIndex.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "files/SafeNames.h"
#include "platform/FileLock.h"
#include "platform/SpecialFolders.h"
#include "platform/TemporaryFiles.h"
#include "settings/SettingsFileEx.h"
#include "text/TextUtils.h"

namespace tessaly {

namespace {

// A line of the index holds at most TSettingsFile::kMaxLine characters: a longer key or section
// name keeps its start and ends with a hash of the whole, so it still reads back as itself.
std::string FitLine(std::string text, std::size_t room) {
    // The tail is "~" plus 16 hex digits (17 characters) and the text is cut to room minus 17, so
    // the result is exactly `room` long; e.g. room 100 keeps the first 83 characters of a
    // 150-character key.
    if (text.size() <= room) return text;
    const std::uint64_t h = Fnv1a64(text);
    char tail[24];
    std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(h));
    text.resize(room - std::strlen(tail));
    return text + tail;
}

}  // namespace

std::string TFilesIndex::PathFor(const std::string& user, const std::string& group) {
    return PathFor(TSection::Files, user, group);
}

std::string TFilesIndex::PathFor(TSection section, const std::string& user,
                                 const std::string& group) {
    // ".ini" is added before SafeSegment, so the group's name and the extension form one segment
    // together.
    return SettingsFolder() + SectionInfo(section).folder + "/" + SafeSegment(user) + "/" +
           SafeSegment(Trim(group) + ".ini");
}

void TFilesIndex::RemoveKilledWrites(const std::string& path) {
    const auto slash = path.rfind('/');
    // A path without "/" removes nothing.
    if (slash != std::string::npos) RemoveStaleTemporaries(path.substr(0, slash));
}

std::string TFilesIndex::KeyOf(const std::string& url) {
    std::string path = SlashToBackslash(url);
    while (!path.empty() && path.back() == '\\') path.pop_back();  // as the file's save name
    const auto slash = path.rfind('\\');
    return EncodeKey(Trim(slash == std::string::npos ? path : path.substr(slash + 1)));
}

std::string TFilesIndex::EncodeKey(std::string_view last) {
    std::string key;
    key.reserve(last.size());
    for (char c : last) {
        if (c == '=') {
            key += "%3D";
        } else if (c == '\r') {
            key += "%0D";
        } else if (c == '\n') {
            key += "%0A";
        } else {
            key += c;
        }
    }
    // Two characters are left for the "=Y" that follows the key on its line.
    return FitLine(std::move(key), TSettingsFile::kMaxLine - 2);  // "=Y" follows
}

std::string TFilesIndex::SectionOf(const std::string& folderPath) {
    // Two characters are left for the brackets around the section name.
    return FitLine(Trim(folderPath), TSettingsFile::kMaxLine - 2);  // inside "[" and "]"
}

TFilesIndex::TFilesIndex(std::string path) {
    try {
        // On a read failure the reason is kept and an empty file is used, so Has answers false and
        // Entries gives nothing.
        file_ = std::make_unique<TSettingsFileEx>(std::move(path));
    } catch (const EFileError& e) {
        failure_ = e.what();
        file_ = std::make_unique<TSettingsFileEx>();
    }
}

TFilesIndex::~TFilesIndex() = default;

bool TFilesIndex::Has(const std::string& folderPath, const std::string& url) const {
    return file_->ValueExists(SectionOf(folderPath), KeyOf(url));
}

std::vector<std::pair<std::string, std::string>> TFilesIndex::Entries() const {
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::string> sections, keys;
    file_->ReadSections(sections);
    for (const auto& section : sections) {
        file_->ReadSection(section, keys);
        for (const auto& key : keys) entries.emplace_back(section, key);
    }
    return entries;
}

namespace {

// Opens the index at `path` (its folders made as needed), lets `write` add its entries and
// writes the file. Returns "" when written, else why not.
template <typename Write>
std::string WriteIndex(const std::string& path, const Write& write) {
    const auto slash = path.rfind('/');
    // A path without "/" skips folder creation.
    if (slash != std::string::npos && !ForceDirectories(path.substr(0, slash)))
        return "cannot create the folder of the index " + path;
    try {
        TSettingsFileEx index(path);
        write(index);
        // Only EFileError from opening, writing or UpdateFile becomes a reason text; other
        // exceptions pass through.
        index.UpdateFile();
    } catch (const EFileError& e) {
        return "the index " + path + " could not be written: " + e.what();
    }
    return {};
}

}  // namespace

std::string TFilesIndex::Record(const std::string& path, const std::string& folderPath,
                                const std::vector<std::string>& urls) {
    // An empty list returns "" without opening or creating the file.
    if (urls.empty()) return {};
    const std::string section = SectionOf(folderPath);
    return WriteIndex(path, [&](TSettingsFileEx& index) {
        for (const auto& url : urls) index.WriteString(section, KeyOf(url), "Y");
    });
}

std::string TFilesIndex::Record(const std::string& path, const std::string& folderPath,
                                const std::vector<std::string>& urls,
                                const std::vector<std::size_t>& which) {
    if (which.empty()) return {};
    const std::string section = SectionOf(folderPath);
    return WriteIndex(path, [&](TSettingsFileEx& index) {
        // A position outside `urls` makes at() throw std::out_of_range, which WriteIndex does not
        // catch.
        for (const std::size_t i : which) index.WriteString(section, KeyOf(urls.at(i)), "Y");
    });
}

std::string TFilesIndex::Record(const std::string& path,
                                const std::vector<std::pair<std::string, std::string>>& entries) {
    if (entries.empty()) return {};
    return WriteIndex(path, [&](TSettingsFileEx& index) {
        // Sections and keys are written unchanged, without SectionOf or EncodeKey.
        for (const auto& [section, key] : entries) index.WriteString(section, key, "Y");
    });
}

}  // namespace tessaly
