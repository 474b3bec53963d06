#pragma once
// TWarcWriter: the WARC files of one run, "tessaly-YYYYMMDDhhmmss-NNNNN.warc.gz" in a folder,
// each beginning with its warcinfo record and closed when the next would pass the size limit,
// each record one gzip member; the CDXJ index of a file is written beside it when it is closed.
//
// Threads append side by side: a call builds its records (compressed) outside the lock and
// writes them together under it, so the records of one exchange stay next to one another and in
// one file. A process killed while it writes leaves a file that ends in part of a member; every
// member before it reads back (WarcRecovery.h trims the rest at the next start).
//
// Failures are kept, not thrown: the first one ends the recording (Failure) and the files keep
// what was complete.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "warc/Cdxj.h"
#include "warc/WarcSpool.h"

namespace tessaly {

using TWarcFields = std::vector<std::pair<std::string, std::string>>;

class TWarcWriter {
public:
    // 1 GiB; the environment variable TESSALY_WARC_FILE_LIMIT (bytes) sets another, so that a
    // rollover can be seen without writing a gigabyte.
    static constexpr std::uint64_t kFileLimit = 1024ULL * 1024 * 1024;
    [[nodiscard]] static std::uint64_t FileLimit();

    // `info`: the fields of each file's warcinfo record. The folder is made with the first file.
    TWarcWriter(const std::string& folder, TWarcFields info,
                std::chrono::system_clock::time_point start = std::chrono::system_clock::now(),
                std::uint64_t fileLimit = FileLimit());
    ~TWarcWriter();
    TWarcWriter(const TWarcWriter&) = delete;
    TWarcWriter& operator=(const TWarcWriter&) = delete;

    struct TMember {
        TWarcSpool bytes;                 // one record as a gzip member
        std::optional<TCdxjEntry> index;  // its index line (url, time, mime, status, digest)
    };
    // `make` builds the records given the record id of the warcinfo of the file they go into
    // (it may be called again when another thread rolled the file over meanwhile).
    void Append(const std::function<std::vector<TMember>(const std::string& warcinfoId)>& make);
    // Closes the file of the moment and writes its index; later Appends are dropped.
    void Close();

    [[nodiscard]] std::string Failure() const;
    // The files written so far, full paths.
    [[nodiscard]] std::vector<std::string> Files() const;

private:
    void OpenNext();
    void CloseFile();
    void Fail(const std::string& why);

    const std::string folder_;
    const TWarcFields info_;
    const std::string stamp_;
    const std::uint64_t limit_;
    mutable std::mutex mutex_;
    int fd_ = -1;
    int serial_ = 0;
    std::string path_, name_, warcinfoId_;
    std::uint64_t size_ = 0;
    std::uint64_t records_ = 0;  // after the warcinfo
    std::vector<TCdxjEntry> index_;
    std::vector<std::string> files_;
    std::string failure_;
    bool closed_ = false;
};

// The file name's time: "YYYYMMDDhhmmss" in UTC.
[[nodiscard]] std::string WarcFileStamp(std::chrono::system_clock::time_point when);
// The index file beside a WARC file: ".warc.gz" replaced by ".cdxj".
[[nodiscard]] std::string CdxjPathFor(const std::string& warcPath);

}  // namespace tessaly
