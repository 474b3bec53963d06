/*
 * Reads back gzip-compressed WARC files member by member. It counts complete records, finds where
 * the last complete one ends and, when asked, builds index entries for response records.
 * ScanWarcFile inflates the file in chunks and keeps the first decompressed bytes of each member
 * for IndexEntryOf, which parses them with FieldOf. RepairWarcFolder runs that scan on each WARC
 * file that has no index beside it, removes or trims the file to its complete members and saves
 * its index.
 */
#include "warc/WarcScan.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/FileLock.h"
#include "text/TextUtils.h"
#include "warc/WarcRecord.h"
#include "warc/WarcWriter.h"

namespace tessaly {
namespace {

constexpr std::size_t kRecordHeadBytes =
    64 * 1024;  // enough for a record's and an answer's headers

// The value of header `name` in a block of "Name: value" lines ("" when absent).
std::string FieldOf(std::string_view block, std::string_view name) {
    // Walks the block line by line; the first line whose part before the colon matches `name` by
    // SameText wins, and its value is returned through Trim.
    std::size_t at = 0;
    while (at < block.size()) {
        const auto end = block.find("\r\n", at);
        const std::string_view line =
            block.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (line.empty()) break;
        const auto colon = line.find(':');
        if (colon != std::string_view::npos && SameText(line.substr(0, colon), name))
            return Trim(line.substr(colon + 1));
        if (end == std::string_view::npos) break;
        at = end + 2;
    }
    return {};
}

// The index entry of a response record whose first bytes are `head`; false for other records.
bool IndexEntryOf(const std::string& head, TCdxjEntry& e) {
    // Without the blank line that ends the WARC header, for example when it lies past the kept
    // bytes, the record is not indexed.
    const auto endOfWarc = head.find("\r\n\r\n");
    if (endOfWarc == std::string::npos) return false;
    // The view ends after the last field's line end, so FieldOf sees every field line whole and
    // skipping the first line steps over the version line.
    const std::string_view fields(head.data(), endOfWarc + 2);
    if (FieldOf(fields.substr(fields.find("\r\n") + 2), "WARC-Type") != "response") return false;
    const std::string_view rest = fields.substr(fields.find("\r\n") + 2);
    e.url = FieldOf(rest, "WARC-Target-URI");
    e.timestamp = IndexTimestamp(FieldOf(rest, "WARC-Date"));
    e.digest = FieldOf(rest, "WARC-Payload-Digest");
    const std::string http = head.substr(endOfWarc + 4);
    const auto lineEnd = http.find("\r\n");
    const std::string status = http.substr(0, lineEnd);
    const auto sp = status.find(' ');
    // The three characters after the first space of the status line: "HTTP/1.1 404 Not Found"
    // gives "404".
    e.status = sp == std::string::npos ? "" : status.substr(sp + 1, 3);
    if (lineEnd != std::string::npos) {
        std::string mime = FieldOf(std::string_view(http).substr(lineEnd + 2), "Content-Type");
        // Parameters are dropped and the type is lower-cased: "Text/HTML; charset=utf-8" becomes
        // "text/html".
        mime = Trim(mime.substr(0, mime.find(';')));
        std::transform(mime.begin(), mime.end(), mime.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        e.mime = mime;
    }
    return true;
}

}  // namespace

TWarcFileScan ScanWarcFile(const std::string& path, bool withIndex) {
    TWarcFileScan scan;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EFileError("cannot open", path, errno);
    z_stream z{};
    // 16 + 15 window bits make zlib read gzip members; after each member ends the stream is reset
    // for the next one.
    if (inflateInit2(&z, 16 + 15) != Z_OK) {
        ::close(fd);
        throw EFileError("cannot start zlib to read", path, ENOMEM);
    }
    std::string in(256 * 1024, '\0');
    std::string out(64 * 1024, '\0');
    std::string head;            // the first bytes of the member being read
    // Counts the input bytes zlib used rather than the bytes read, so member boundaries stay exact
    // when a member ends in the middle of a chunk.
    std::uint64_t consumed = 0;  // bytes of the file given to zlib and used
    std::uint64_t memberStart = 0;
    bool inMember = false;
    bool broken = false;
    for (;;) {
        const ssize_t n = ::read(fd, in.data(), in.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            inflateEnd(&z);
            ::close(fd);
            throw EFileError("cannot read", path, errno);
        }
        if (n == 0) break;
        scan.fileSize += static_cast<std::uint64_t>(n);
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(n);
        // A member may span reads: when the chunk runs out part way, inMember stays true and the
        // next read continues the same member.
        while (z.avail_in > 0 && !broken) {
            if (!inMember) {
                inMember = true;
                memberStart = consumed;
                head.clear();
            }
            const uInt before = z.avail_in;
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            consumed += before - z.avail_in;
            if (withIndex && head.size() < kRecordHeadBytes)
                head.append(out.data(), std::min<std::size_t>(out.size() - z.avail_out,
                                                              kRecordHeadBytes - head.size()));
            // For example, members of 100, 200 and 50 bytes with the last cut at 30 give records
            // 2, completeBytes 300 and fileSize 330, so EndsInPart holds.
            if (rc == Z_STREAM_END) {
                ++scan.records;
                scan.completeBytes = consumed;
                inMember = false;
                TCdxjEntry e;
                if (withIndex && IndexEntryOf(head, e)) {
                    e.offset = memberStart;
                    e.length = consumed - memberStart;
                    scan.index.push_back(std::move(e));
                }
                inflateReset(&z);
            } else if (rc == Z_BUF_ERROR && z.avail_in == before) {
                break;  // wants more of the file
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                broken = true;
            }
        }
        if (broken) break;
    }
    inflateEnd(&z);
    ::close(fd);
    if (broken) {  // the size of the file, not of what was read before the damage
        // With the size on disk, bytesCut in RepairWarcFolder spans everything after the last
        // complete member, damaged part included.
        std::error_code ec;
        scan.fileSize = std::filesystem::file_size(path, ec);
    }
    return scan;
}

std::vector<TWarcRepair> RepairWarcFolder(const std::string& folder) {
    std::vector<TWarcRepair> repairs;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return repairs;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string path = entry.path().string();
        // Only ".warc.gz" files with no ".cdxj" beside them are taken; a file whose index exists
        // is left as it is.
        if (entry.is_regular_file() && EndsText(".warc.gz", path) &&
            !std::filesystem::exists(CdxjPathFor(path)))
            files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        TWarcFileScan scan = ScanWarcFile(path, true);
        TWarcRepair repair;
        repair.file = path;
        repair.records = scan.records;
        repair.bytesCut = scan.fileSize - scan.completeBytes;
        // A file with no complete member is removed and gets no index.
        if (scan.records == 0) {
            std::filesystem::remove(path, ec);
            if (ec) throw EFileError("cannot remove", path, ec.value());
            repair.removed = true;
            repairs.push_back(repair);
            continue;
        }
        // Trimmed files are reported; a file that ended cleanly gets its index below but does not
        // appear in the result.
        if (scan.EndsInPart()) {
            if (::truncate(path.c_str(), static_cast<off_t>(scan.completeBytes)) != 0)
                throw EFileError("cannot trim", path, errno);
            repairs.push_back(repair);
        }
        const std::string name = std::filesystem::path(path).filename().string();
        for (auto& e : scan.index) e.filename = name;
        // Once the index is saved, the next repair skips this file.
        SaveFileAtomically(CdxjPathFor(path), CdxjText(scan.index));
    }
    return repairs;
}

std::string WarcRepairText(const TWarcRepair& r) {
    const std::string name = "WARC/" + std::filesystem::path(r.file).filename().string();
    if (r.removed)
        return name + " held no complete record (the run that wrote it was stopped): removed";
    return name +
           " ended in a partial record (the run that wrote it was stopped): trimmed to its " +
           std::to_string(r.records) + " complete records";
}

}  // namespace tessaly
