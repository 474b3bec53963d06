#pragma once
// One WARC 1.1 record, written as one gzip member: the record's header fields, then its block
// (a head held in memory, such as an HTTP message's header lines, and a body that may be spooled
// to disk), then the two line ends that close a record.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "warc/WarcSpool.h"

namespace tessaly {

struct TWarcRecord {
    std::string type;  // warcinfo, request, response
    std::string id;    // "<urn:uuid:...>"
    std::string date;  // WarcDate
    std::string contentType;
    // The named fields after WARC-Type, WARC-Record-ID and WARC-Date, in order.
    std::vector<std::pair<std::string, std::string>> fields;
    std::string head;
    const TWarcSpool* body = nullptr;  // optional, after the head

    [[nodiscard]] std::uint64_t BlockLength() const {
        return head.size() + (body != nullptr ? body->Size() : 0);
    }
    // The record's header lines, ending in the blank line.
    [[nodiscard]] std::string HeaderText() const;
};

// Appends `record` to `out` as one gzip member. Throws EFileError when `out` cannot be written.
void GzipRecord(const TWarcRecord& record, TWarcSpool& out);

// "<urn:uuid:...>" of a new random (version 4) UUID.
[[nodiscard]] std::string NewWarcRecordId();
// The moment in the WARC 1.1 form with microseconds: "2024-05-01T12:03:04.123456Z".
[[nodiscard]] std::string WarcDate(std::chrono::system_clock::time_point when);
// The 14 digits of a WARC date that the indexes use ("20240501120304").
[[nodiscard]] std::string IndexTimestamp(const std::string& warcDate);

}  // namespace tessaly
