/*
 * Writes one run's WARC files under a mutex that guards the open file, its size, its record count
 * and its pending index. Append opens a file with OpenNext when none is open and lets the caller
 * build compressed records outside the lock for the current warcinfo id. Under the lock it then
 * rolls over with CloseFile and OpenNext when needed and writes the records; CloseFile saves the
 * file's CDXJ index. Failures are stored by Fail, and once one is stored or Close has run, Append
 * does nothing.
 */
#include "warc/WarcWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/FileLock.h"
#include "platform/SpecialFolders.h"
#include "text/TextUtils.h"
#include "warc/WarcRecord.h"

namespace tessaly {
namespace {

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EFileError("cannot write", "a web archive file", errno);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

std::uint64_t TWarcWriter::FileLimit() {
    // Only a whole positive decimal number is taken: "10k", "0" or an empty value fall back to
    // kFileLimit.
    if (const char* v = std::getenv("TESSALY_WARC_FILE_LIMIT"); v != nullptr && *v != '\0') {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(v, &end, 10);
        if (end != nullptr && *end == '\0' && n > 0) return n;
    }
    return kFileLimit;
}

std::string WarcFileStamp(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // Fourteen digits and the terminating null fit in 16.
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &tm);
    return text;
}

std::string CdxjPathFor(const std::string& warcPath) {
    const std::string suffix = ".warc.gz";
    if (EndsText(suffix, warcPath))
        return warcPath.substr(0, warcPath.size() - suffix.size()) + ".cdxj";
    return warcPath + ".cdxj";
}

TWarcWriter::TWarcWriter(const std::string& folder, TWarcFields info,
                         std::chrono::system_clock::time_point start, std::uint64_t fileLimit)
    : folder_(IncludeTrailingDelimiter(folder)),
      info_(std::move(info)),
      stamp_(WarcFileStamp(start)),
      limit_(fileLimit) {}

TWarcWriter::~TWarcWriter() {
    Close();
}

void TWarcWriter::Fail(const std::string& why) {
    // Only the first failure is kept.
    if (failure_.empty()) failure_ = why;
}

void TWarcWriter::OpenNext() {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) throw EFileError("cannot make the folder", folder_, ec.value());
    // O_EXCL never overwrites an existing file of the same name; on EEXIST the next serial is
    // tried, up to 99999.
    for (;; ++serial_) {
        char serial[8];
        std::snprintf(serial, sizeof serial, "%05d", serial_ % 100000);
        name_ = "tessaly-" + stamp_ + "-" + serial + ".warc.gz";
        path_ = folder_ + name_;
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
        if (fd_ >= 0) break;
        if (errno != EEXIST || serial_ >= 99999) throw EFileError("cannot create", path_, errno);
    }
    // The next file starts after the serial just used.
    ++serial_;
    files_.push_back(path_);
    size_ = 0;
    records_ = 0;
    index_.clear();

    TWarcRecord info;
    info.type = "warcinfo";
    info.id = NewWarcRecordId();
    info.date = WarcDate(std::chrono::system_clock::now());
    info.fields = {{"WARC-Filename", name_}};
    info.contentType = "application/warc-fields";
    // Each info field becomes a "name: value" line of the warcinfo block.
    for (const auto& [name, value] : info_) info.head += name + ": " + value + "\r\n";
    TWarcSpool bytes;
    GzipRecord(info, bytes);
    bytes.ForEachPiece([&](std::string_view piece) { WriteAll(fd_, piece); });
    // size_ starts at the compressed warcinfo; records_ counts only the records after it, which
    // the rollover test relies on.
    size_ = bytes.Size();
    warcinfoId_ = info.id;
}

void TWarcWriter::CloseFile() {
    if (fd_ < 0) return;
    ::close(fd_);
    // With fd_ at -1, the next Append opens a new file.
    fd_ = -1;
    for (auto& e : index_) e.filename = name_;
    SaveFileAtomically(CdxjPathFor(path_), CdxjText(index_));
    index_.clear();
}

void TWarcWriter::Append(
    const std::function<std::vector<TMember>(const std::string& warcinfoId)>& make) {
    std::string id;
    {
        const std::lock_guard lock(mutex_);
        if (closed_ || !failure_.empty()) return;
        try {
            // The file is opened first so that `make` receives the id of the warcinfo its records
            // will follow.
            if (fd_ < 0) OpenNext();
        } catch (const std::exception& e) {
            Fail(e.what());
            return;
        }
        id = warcinfoId_;
    }
    for (;;) {
        std::vector<TMember> members;
        try {
            // Building runs without the lock, so threads compress side by side.
            members = make(id);
        } catch (const std::exception& e) {
            const std::lock_guard lock(mutex_);
            Fail(e.what());
            return;
        }
        std::uint64_t size = 0;
        for (const auto& m : members) size += m.bytes.Size();
        const std::lock_guard lock(mutex_);
        if (closed_ || !failure_.empty()) return;
        const std::uint64_t before = size_;
        try {
            if (fd_ < 0) OpenNext();
            // A file holding no record yet takes the exchange whatever its size, so an exchange
            // larger than the limit cannot roll over forever.
            if (records_ > 0 && size_ + size > limit_) {
                CloseFile();
                OpenNext();
            }
            if (id != warcinfoId_) {  // built for another file: build again for this one
                id = warcinfoId_;
                continue;
            }
            // The members of an exchange held in memory (every page) go in one write.
            thread_local std::string gathered;
            gathered.clear();
            const auto flush = [&] {
                WriteAll(fd_, gathered);
                gathered.clear();
            };
            // Offsets follow the file: with size_ 5000 and members of 1200 and 3400 bytes, the
            // entries get offset 5000 with length 1200 and offset 6200 with length 3400.
            std::uint64_t offset = size_;
            for (auto& m : members) {
                m.bytes.ForEachPiece([&](std::string_view piece) {
                    if (m.bytes.InMemory()) {
                        gathered += piece;
                    } else {
                        // A spooled member first flushes what was gathered, so bytes reach the
                        // file in order.
                        flush();
                        WriteAll(fd_, piece);
                    }
                });
                if (m.index) {
                    m.index->offset = offset;
                    m.index->length = m.bytes.Size();
                }
                offset += m.bytes.Size();
            }
            flush();
            // The thread's buffer keeps at most 1 MiB of room between calls.
            if (gathered.capacity() > 1024 * 1024) std::string().swap(gathered);
            // Counts and index entries change only after every write has succeeded.
            for (auto& m : members) {
                size_ += m.bytes.Size();
                ++records_;
                if (m.index) index_.push_back(std::move(*m.index));
            }
        } catch (const std::exception& e) {
            // The file keeps its complete records: the part of this exchange goes.
            if (fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(before)) == 0) size_ = before;
            Fail(e.what());
        }
        return;
    }
}

void TWarcWriter::Close() {
    const std::lock_guard lock(mutex_);
    if (closed_) return;
    // closed_ is set before closing, so Appends after a failed close still do nothing.
    closed_ = true;
    try {
        CloseFile();
    } catch (const std::exception& e) {
        Fail(e.what());
    }
}

std::string TWarcWriter::Failure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

std::vector<std::string> TWarcWriter::Files() const {
    const std::lock_guard lock(mutex_);
    return files_;
}

}  // namespace tessaly
