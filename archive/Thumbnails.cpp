/*
 * Makes and caches thumbnails of a group's pictures. MakeThumbnail loads the thumbnail maker
 * module once and collects the JPEG it produces. TThumbnailCache reads the thumbs.tsv list when
 * constructed and answers Thumbnail for each picture, making only stale ones. Finish must come
 * last: it writes the list back and deletes thumbnails of pictures not asked for since
 * construction.
 */
#include "archive/Thumbnails.h"

#include <dlfcn.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "archive/SiteText.h"
#include "archive/ThumbnailMaker.h"
#include "platform/CompleteFile.h"
#include "platform/FileLock.h"
#include "platform/SpecialFolders.h"
#include "text/TextUtils.h"

namespace tessaly::archive {
namespace {

constexpr const char* kListName = "thumbs.tsv";

// The thumbnail maker's entry, from the module installed beside the program or, when the
// program runs from its build folder, from the build folder's module. Loaded once and kept for
// the life of the process. Throws EFileError when neither is there: every picture would
// otherwise show "no preview" without a word.
TMakeThumbnail LoadThumbnailMaker() {
    // The installed module is tried first. A candidate that does not exist is skipped without an
    // error, and only the last load failure is kept in why.
    const std::string installed = ProgramFolder() + TESSALY_THUMBNAILER_FROM_PROGRAM;
    std::string why;
    for (const std::string& file : {installed, std::string(TESSALY_THUMBNAILER_BUILT)}) {
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) continue;
        // RTLD_NOW makes a module with unresolved symbols fail here rather than at its first call.
        void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* error = ::dlerror();
            why = error != nullptr ? error : "cannot be loaded";
            continue;
        }
        if (void* entry = ::dlsym(module, kThumbnailMakerEntry))
            return reinterpret_cast<TMakeThumbnail>(entry);
        why = "it has no entry " + std::string(kThumbnailMakerEntry);
    }
    // An empty why means no candidate existed at all, hence ENOENT; otherwise one existed but
    // could not be used.
    if (why.empty()) throw EFileError("cannot find the thumbnail maker", installed, ENOENT);
    throw EFileError("cannot load the thumbnail maker (" + why + ")", installed, ELIBBAD);
}

}  // namespace

bool IsPictureName(const std::string& name) {
    static const char* kExtensions[] = {".jpg", ".jpeg", ".jpe", ".png", ".gif", ".bmp"};
    for (const char* e : kExtensions) {
        if (EndsText(e, name)) return true;
    }
    return false;
}

std::optional<std::string> MakeThumbnail(const std::string& path) {
    // A function-local static, so only the first call loads the module; if loading throws, the
    // static stays uninitialized and the next call tries again.
    static const TMakeThumbnail make = LoadThumbnailMaker();
    std::string bytes;
    // The lambda captures nothing, so it converts to the plain function pointer the C entry takes.
    // It copies the bytes into the string passed as context.
    const TThumbnailSink sink = [](void* context, const char* data, std::size_t size) {
        static_cast<std::string*>(context)->assign(data, size);
    };
    if (!make(path.c_str(), kThumbWidth, kThumbHeight, sink, &bytes)) return std::nullopt;
    return bytes;
}

TThumbnailCache::TThumbnailCache(std::string folder) : folder_(std::move(folder)) {
    std::ifstream in(folder_ + kListName, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = SplitAll(line, '\t');
        if (f.size() != 4) continue;
        try {
            // The fields are the hashed key, the picture's size, its modification time in
            // nanoseconds and the thumbnail name, which is empty for a picture that could not be
            // read.
            TEntry e{std::stoull(f[1]), std::stoll(f[2]), f[3]};
            entries_[f[0]] = e;
        } catch (const std::exception&) {
            continue;  // a damaged line: that picture's thumbnail is made again
        }
    }
}

bool TThumbnailCache::Stale(const TPicture& p) const {
    const auto it = entries_.find(HashName(p.key));
    if (it == entries_.end()) return true;
    // Any change in size or modification time makes the entry stale. An empty recorded thumbnail
    // counts as fresh, so an unreadable picture is not tried again until it changes.
    if (it->second.size != p.size || it->second.mtimeNs != p.mtimeNs) return true;
    std::error_code ec;
    // A recorded thumbnail whose file has been deleted is made again.
    return !it->second.thumb.empty() && !std::filesystem::exists(folder_ + it->second.thumb, ec);
}

std::string TThumbnailCache::Thumbnail(const TPicture& p) {
    const std::string key = HashName(p.key);
    // Marked before anything else, so Finish keeps the entry whether the thumbnail is reused, made
    // or could not be made.
    seen_.insert(key);
    if (!Stale(p)) return entries_.at(key).thumb;
    std::string thumb;
    if (const auto bytes = MakeThumbnail(p.path)) {
        thumb = key + ".jpg";
        if (!ForceDirectories(folder_))
            throw EFileError("cannot create the folder", folder_, errno);
        WriteCompleteFile(folder_ + thumb, *bytes);
        ++made_;
    }
    // Recorded even when thumb is empty, which Stale then treats as fresh.
    entries_[key] = TEntry{p.size, p.mtimeNs, thumb};
    return thumb;
}

void TThumbnailCache::Finish() {
    std::string list;
    std::set<std::string> used;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Entries of pictures not asked for since construction are dropped, so their thumbnails
        // are left out of used and deleted below.
        if (seen_.count(it->first) == 0) {
            it = entries_.erase(it);
            continue;
        }
        used.insert(it->second.thumb);
        list += it->first + "\t" + std::to_string(it->second.size) + "\t" +
                std::to_string(it->second.mtimeNs) + "\t" + it->second.thumb + "\n";
        ++it;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(folder_, ec)) {
        for (const auto& e : std::filesystem::directory_iterator(folder_, ec)) {
            const std::string name = e.path().filename().string();
            // Only .jpg files are touched, so the list file stays; removal errors are ignored
            // through ec.
            if (EndsText(".jpg", name) && used.count(name) == 0)
                std::filesystem::remove(e.path(), ec);
        }
    }
    // Writes the list when it has entries, or when a list left by an earlier run must be emptied.
    // A folder that never held pictures gets no list file.
    if (!list.empty() || std::filesystem::exists(folder_ + kListName, ec)) {
        if (!ForceDirectories(folder_))
            throw EFileError("cannot create the folder", folder_, errno);
        WriteCompleteFile(folder_ + kListName, list);
    }
}

}  // namespace tessaly::archive
