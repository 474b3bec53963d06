/*
 * Names, creates and cleans up temporary files written beside their target. CreateLockedTemporary
 * builds a name with TemporaryNameFor, creates the file exclusively and holds an flock on it.
 * RemoveStaleTemporaries recognises names with IsOwnTemporaryName and deletes only files whose
 * lock it can take, so the writer's lock is the shared state that separates live files from
 * abandoned ones. After locking, both sides compare the device and inode of the open file with
 * those of the name.
 */
#include "platform/TemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "platform/FileLock.h"
#include "platform/SpecialFolders.h"

namespace tessaly {
namespace {

constexpr std::size_t kTailLength = 6;
constexpr std::string_view kTailLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string RandomTail() {
    // Seeded once per thread, so threads draw names without sharing an engine.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    std::string tail(kTailLength, 'x');
    std::uniform_int_distribution<std::size_t> pick(0, kTailLetters.size() - 1);
    for (char& c : tail) c = kTailLetters[pick(engine)];
    return tail;
}

bool IsTail(std::string_view text) {
    return text.size() == kTailLength && std::all_of(text.begin(), text.end(), [](char c) {
               return kTailLetters.find(c) != std::string_view::npos;
           });
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

// "/a/photo.jpg" gives "/a/.photo.jpg.tessaly-tmp-" plus six random characters; a name without a
// slash gets the dot at its very start.
std::string TemporaryNameFor(const std::string& fileName) {
    const auto slash = fileName.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    return fileName.substr(0, nameAt) + "." + fileName.substr(nameAt) +
           std::string(kTemporaryMark) + RandomTail();
}

bool IsOwnTemporaryName(std::string_view name, const std::vector<std::string>& earlierNamed) {
    // The name needs at least the dot, one other character and the six-character tail.
    if (name.size() < 2 + kTailLength || name.front() != '.') return false;
    const std::string_view tail = name.substr(name.size() - kTailLength);
    if (!IsTail(tail)) return false;
    // head drops the leading dot and the tail: ".x.jpg.tessaly-tmp-Ab12cd" gives
    // "x.jpg.tessaly-tmp-", which ends with the mark.
    const std::string_view head = name.substr(1, name.size() - 1 - kTailLength);
    if (head.size() > kTemporaryMark.size() &&
        head.substr(head.size() - kTemporaryMark.size()) == kTemporaryMark)
        return true;
    // Earlier saves named the temporary ".<name>." plus the tail.
    return std::any_of(earlierNamed.begin(), earlierNamed.end(), [&](const std::string& file) {
        // ".Options.ini.Ab12cd" matches "Options.ini" because head is the file name plus one
        // trailing dot.
        return !file.empty() && head.size() == file.size() + 1 && head.back() == '.' &&
               head.substr(0, file.size()) == file;
    });
}

TLockedTemporary CreateLockedTemporary(const std::string& fileName, mode_t mode) {
    // A few hundred tries: names taken or removed under us that often mean something is wrong.
    for (int attempt = 0; attempt < 256; ++attempt) {
        TLockedTemporary t;
        t.name = TemporaryNameFor(fileName);
        // O_EXCL never opens an existing file; a name clash is retried with a new tail.
        t.fd = ::open(t.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (t.fd < 0) {
            if (errno == EEXIST) continue;
            throw EFileError("cannot create a file beside", fileName, errno);
        }
        int locked;
        do {
            locked = ::flock(t.fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int e = errno;
            ::close(t.fd);
            ::unlink(t.name.c_str());
            throw EFileError("cannot lock", t.name, e);
        }
        // A cleanup in another process may have taken the lock first and removed the name;
        // the file is ours only if the name still leads to it now that we hold the lock.
        struct stat opened {
        }, named{};
        // When the name no longer leads to this file, the descriptor is closed without unlinking,
        // because the name is gone or belongs to another file, and a new name is tried.
        if (::fstat(t.fd, &opened) == 0 && ::lstat(t.name.c_str(), &named) == 0 &&
            SameFile(opened, named))
            return t;
        ::close(t.fd);
    }
    throw EFileError("cannot create a file beside", fileName, EEXIST);
}

int RemoveStaleTemporaries(const std::string& folder,
                           const std::vector<std::string>& earlierNamed) {
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    // On success the DIR owns dirFd and closedir closes it; dirFd stays usable for the openat
    // calls relative to the same folder.
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        // DT_UNKNOWN is let through because some file systems do not report types; S_ISREG is
        // checked once the file is open.
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        if (!IsOwnTemporaryName(name, earlierNamed)) continue;
        // O_NOFOLLOW refuses symbolic links, and O_NONBLOCK keeps a FIFO from blocking the open.
        const int fd = ::openat(dirFd, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) continue;
        struct stat opened {
        }, named{};
        // Locked means its writer is alive; the name is checked again under the lock, so only
        // the file that was found and locked is removed.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(opened, named) && ::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

int RemoveStaleTemporariesBelow(const std::string& folder, int depth) {
    int removed = RemoveStaleTemporaries(folder);
    if (depth <= 0) return removed;
    std::vector<std::string> below;
    // Subfolders are collected first and visited only after closedir, so only one directory stream
    // is open at a time.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = IncludeTrailingDelimiter(folder) + std::string(name);
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) below.push_back(path);
        }
        ::closedir(dir);
    }
    // depth counts levels: 1 cleans the folder and its direct subfolders, 0 the folder alone; no
    // earlierNamed list is passed at any level.
    for (const std::string& sub : below) removed += RemoveStaleTemporariesBelow(sub, depth - 1);
    return removed;
}

}  // namespace tessaly
