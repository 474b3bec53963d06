#include "archive/SiteFiles.h"

#include <cerrno>
#include <filesystem>

#include "platform/CompleteFile.h"
#include "platform/FileIo.h"
#include "platform/FileLock.h"
#include "platform/SpecialFolders.h"
#include "text/TextUtils.h"

namespace tessaly::archive {

namespace fs = std::filesystem;

void TSiteFiles::Write(const std::string& rel, std::string_view content) {
    const std::string path = site_ + rel;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (!ec && size == content.size()) {
        std::optional<std::string> old;
        try {
            old = ReadWholeFile(path);
        } catch (const EFileError&) {
            // An old file that cannot be read is written anew below, which reports its own
            // failure when it cannot be replaced either.
        }
        if (old && *old == content) return;
    }
    // Each folder is looked at (and made) once a build: most files go into a few folders.
    std::string folder = path.substr(0, path.rfind('/') + 1);
    if (folders_.count(folder) == 0) {
        if (!ForceDirectories(folder)) throw EFileError("cannot create the folder", folder, errno);
        folders_.insert(std::move(folder));
    }
    WriteCompleteFile(path, content);
    ++written_;
}

bool TSiteFiles::Exists(const std::string& rel) const {
    std::error_code ec;
    return fs::exists(site_ + rel, ec);
}

void TSiteFiles::Prune(const std::string& rel, const std::string& suffix,
                       const std::set<std::string>& keep) {
    std::error_code ec;
    if (!fs::is_directory(site_ + rel, ec)) return;
    for (const auto& e : fs::directory_iterator(site_ + rel, ec)) {
        const std::string name = e.path().filename().string();
        if (!name.ends_with(suffix) || keep.count(name) != 0) continue;
        if (fs::remove(e.path(), ec)) ++removed_;
    }
}

void TSiteFiles::Remove(const std::string& rel) {
    if (rel.empty() || rel.find("..") != std::string::npos) return;
    std::error_code ec;
    folders_.clear();  // it may have been one of them, or held one
    const auto n = fs::remove_all(site_ + rel, ec);
    if (!ec && n != static_cast<std::uintmax_t>(-1)) removed_ += static_cast<std::int64_t>(n);
}

}  // namespace tessaly::archive
