#include "warc/WarcRecord.h"

#include <libdeflate.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <random>
#include <stdexcept>

namespace tessaly {
namespace {

// Deflates pieces into a gzip member on `out`, for a record whose body is read back from its
// spool on disk piece by piece. Each thread keeps one compressor and resets it
// for the next member: setting one up anew allocates and clears its tables, which for a page of
// a few kilobytes costs more than compressing it.
class TGzip {
public:
    explicit TGzip(TWarcSpool& out) : out_(out), z_(Stream()) {}
    ~TGzip() { deflateReset(&z_); }  // also after a member left part way by a failure
    TGzip(const TGzip&) = delete;
    TGzip& operator=(const TGzip&) = delete;

    void Add(std::string_view bytes) { Run(bytes, Z_NO_FLUSH); }
    void Finish() { Run({}, Z_FINISH); }

private:
    struct TStream {
        z_stream z{};
        TStream() {
            // Level 1: a page's record shrinks almost as much as at the usual 6 for a third of the
            // time. 16 + 15 window bits ask for the gzip wrapper.
            if (deflateInit2(&z, 1, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                throw std::runtime_error("web archive: zlib could not start");
        }
        ~TStream() { deflateEnd(&z); }
        TStream(const TStream&) = delete;
        TStream& operator=(const TStream&) = delete;
    };
    static z_stream& Stream() {
        thread_local TStream stream;
        return stream.z;
    }

    void Run(std::string_view bytes, int flush) {
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        z_.avail_in = static_cast<uInt>(bytes.size());
        thread_local std::array<char, 64 * 1024> buffer;
        int rc = Z_OK;
        do {
            z_.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z_.avail_out = static_cast<uInt>(buffer.size());
            rc = deflate(&z_, flush);
            out_.Append(std::string_view(buffer.data(), buffer.size() - z_.avail_out));
        } while (z_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    }
    TWarcSpool& out_;
    z_stream& z_;
};

// What a thread keeps of a big record's room for the next one.
constexpr std::size_t kKeptRoom = 256 * 1024;

// A record whose bytes are all in memory (every page, most files) is compressed in one call by
// libdeflate: a gzip member of a few kilobytes costs it under half of what zlib's deflate
// costs, whose fixed work for each member (clearing its match tables, building its codes)
// outweighs a small page. Level 1, as with zlib: a page's record shrinks about as much.
void GzipInOne(std::string_view bytes, TWarcSpool& out) {
    struct TCompressor {
        libdeflate_compressor* c = libdeflate_alloc_compressor(1);
        TCompressor() {
            if (c == nullptr) throw std::runtime_error("web archive: libdeflate could not start");
        }
        ~TCompressor() { libdeflate_free_compressor(c); }
        TCompressor(const TCompressor&) = delete;
        TCompressor& operator=(const TCompressor&) = delete;
    };
    thread_local TCompressor compressor;
    thread_local std::string buffer;
    const std::size_t bound = libdeflate_gzip_compress_bound(compressor.c, bytes.size());
    if (buffer.size() < bound) buffer.resize(bound);
    const std::size_t n = libdeflate_gzip_compress(compressor.c, bytes.data(), bytes.size(),
                                                   buffer.data(), buffer.size());
    if (n == 0) throw std::runtime_error("web archive: libdeflate could not compress a record");
    out.Append(std::string_view(buffer.data(), n));
    if (buffer.size() > kKeptRoom) std::string().swap(buffer);
}

}  // namespace

std::string TWarcRecord::HeaderText() const {
    // Appended piece by piece into room taken once: no temporary string for each line.
    std::size_t room = 160 + type.size() + id.size() + date.size() + contentType.size();
    for (const auto& [name, value] : fields) room += name.size() + value.size() + 4;
    std::string text;
    text.reserve(room);
    const auto line = [&text](std::string_view name, std::string_view value) {
        text.append(name).append(": ").append(value).append("\r\n");
    };
    text += "WARC/1.1\r\n";
    line("WARC-Type", type);
    line("WARC-Record-ID", id);
    line("WARC-Date", date);
    for (const auto& [name, value] : fields) line(name, value);
    if (!contentType.empty()) line("Content-Type", contentType);
    line("Content-Length", std::to_string(BlockLength()));
    text += "\r\n";
    return text;
}

void GzipRecord(const TWarcRecord& record, TWarcSpool& out) {
    const std::string header = record.HeaderText();
    if (record.body == nullptr || record.body->InMemory()) {
        thread_local std::string bytes;
        bytes.clear();
        bytes.reserve(header.size() + record.BlockLength() + 4);
        bytes += header;
        bytes += record.head;
        if (record.body != nullptr)
            record.body->ForEachPiece([&](std::string_view piece) { bytes += piece; });
        bytes += "\r\n\r\n";
        GzipInOne(bytes, out);
        if (bytes.capacity() > kKeptRoom) std::string().swap(bytes);
        return;
    }
    // A body spooled to disk (past the spool's memory limit) is deflated as it is read back.
    TGzip gzip(out);
    gzip.Add(header);
    gzip.Add(record.head);
    record.body->ForEachPiece([&](std::string_view piece) {
        // zlib takes at most 4 GiB a call; the spool's pieces are far smaller.
        gzip.Add(piece);
    });
    gzip.Add("\r\n\r\n");
    gzip.Finish();
}

std::string NewWarcRecordId() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::uint64_t a = random();
    const std::uint64_t b = random();
    std::array<unsigned char, 16> u{};
    for (int i = 0; i < 8; ++i) {
        u[static_cast<std::size_t>(i)] = static_cast<unsigned char>(a >> (8 * i));
        u[static_cast<std::size_t>(i + 8)] = static_cast<unsigned char>(b >> (8 * i));
    }
    u[6] = static_cast<unsigned char>((u[6] & 0x0F) | 0x40);  // version 4
    u[8] = static_cast<unsigned char>((u[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = "<urn:uuid:";
    text.reserve(text.size() + 36 + 1);
    for (std::size_t i = 0; i < u.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHex[u[i] >> 4];
        text += kHex[u[i] & 15];
    }
    return text + ">";
}

std::string WarcDate(std::chrono::system_clock::time_point when) {
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(micros % 1000000));
    return text;
}

std::string IndexTimestamp(const std::string& warcDate) {
    std::string digits;
    for (const char c : warcDate) {
        if (c == '.' || c == 'Z') break;
        if (c >= '0' && c <= '9') digits += c;
    }
    return digits;
}

}  // namespace tessaly
