#pragma once
// The CDXJ index of a WARC file, as the web-archive tools write it: one line per response,
// "SURT-KEY TIMESTAMP {json}", the lines in byte order.

#include <cstdint>
#include <string>
#include <vector>

namespace tessaly {

struct TCdxjEntry {
    std::string url;
    std::string timestamp;     // 14 digits
    std::string mime;          // the answer's media type without parameters
    std::string status;        // the HTTP status
    std::string digest;        // the payload digest, "sha1:..." (the line leaves out "sha1:")
    std::uint64_t length = 0;  // of the record's gzip member
    std::uint64_t offset = 0;  // of the member in the file
    std::string filename;      // the WARC file's name, without folder
};

// The sort-friendly form of an address: scheme and "www." dropped, the host's labels reversed
// and joined by commas, then ")" and the path and query, all in lower case
// ("http://groups.yahoo.com/group/a?x=1" is "com,yahoo,groups)/group/a?x=1"). The query's
// arguments are sorted, the default port and a fragment dropped.
[[nodiscard]] std::string SurtKey(const std::string& url);
[[nodiscard]] std::string CdxjLine(const TCdxjEntry& entry);
// The lines of `entries` sorted, each ending in a line feed.
[[nodiscard]] std::string CdxjText(const std::vector<TCdxjEntry>& entries);

}  // namespace tessaly
