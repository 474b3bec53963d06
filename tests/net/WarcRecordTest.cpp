// A record's gzip member, whichever way it is compressed: a body held in memory goes through one
// compressor call, a body spooled to a temporary file is deflated as it is read back. Both must
// give one gzip member holding exactly the record's header, block and closing line ends.
#include <gtest/gtest.h>
#include <zlib.h>

#include <initializer_list>
#include <string>

#include "warc/WarcRecord.h"
#include "warc/WarcSpool.h"

namespace tessaly {
namespace {

// Inflates one gzip member; fails the test unless `member` is exactly one whole member.
std::string Gunzip(const std::string& member) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 16 + 15), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data()));
    z.avail_in = static_cast<uInt>(member.size());
    std::string out;
    char buffer[64 * 1024];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    EXPECT_EQ(rc, Z_STREAM_END);
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the member";
    inflateEnd(&z);
    return out;
}

std::string Bytes(const TWarcSpool& spool) {
    std::string text;
    spool.ForEachPiece([&](std::string_view piece) { text += piece; });
    return text;
}

TEST(WarcRecordTest, MemberHoldsTheRecordWhetherTheBodyIsInMemoryOrSpooled) {
    // A page, and a body of several spool pieces with little to compress.
    std::string big;
    for (std::uint32_t x = 1; big.size() < 700 * 1024;) {
        x = x * 1103515245u + 12345u;
        big += static_cast<char>(x >> 24);
    }
    const std::string page = "<html><body>" + std::string(3000, 'a') + "</body></html>";
    for (const std::string* body : std::initializer_list<const std::string*>{&page, &big}) {
        for (const std::size_t memoryLimit : {TWarcSpool::kMemoryLimit, std::size_t{1}}) {
            SCOPED_TRACE("body " + std::to_string(body->size()) + ", memory limit " +
                         std::to_string(memoryLimit));
            TWarcSpool spool(memoryLimit);
            spool.Append(*body);
            ASSERT_EQ(spool.InMemory(), memoryLimit > body->size());
            TWarcRecord record;
            record.type = "response";
            record.id = NewWarcRecordId();
            record.date = "2024-05-01T12:03:04.123456Z";
            record.contentType = "application/http; msgtype=response";
            record.fields = {{"WARC-Target-URI", "http://groups.yahoo.com/group/a/message/1"}};
            record.head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n";
            record.body = &spool;
            TWarcSpool member;
            GzipRecord(record, member);
            const std::string expected =
                "WARC/1.1\r\nWARC-Type: response\r\nWARC-Record-ID: " + record.id +
                "\r\nWARC-Date: 2024-05-01T12:03:04.123456Z\r\n"
                "WARC-Target-URI: "
                "http://groups.yahoo.com/group/a/message/1\r\n"
                "Content-Type: application/http; msgtype=response\r\n"
                "Content-Length: " +
                std::to_string(record.head.size() + body->size()) + "\r\n\r\n" + record.head +
                *body + "\r\n\r\n";
            EXPECT_EQ(Gunzip(Bytes(member)), expected);
        }
    }
}

TEST(WarcRecordTest, RecordIdsAreVersion4Uuids) {
    const std::string id = NewWarcRecordId();
    ASSERT_EQ(id.size(), 47u) << id;
    EXPECT_EQ(id.substr(0, 10), "<urn:uuid:");
    EXPECT_EQ(id.back(), '>');
    const std::string uuid = id.substr(10, 36);
    for (const std::size_t dash : {8u, 13u, 18u, 23u}) EXPECT_EQ(uuid[dash], '-') << uuid;
    EXPECT_EQ(uuid[14], '4') << uuid;
    EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << uuid;
    EXPECT_EQ(uuid.find_first_not_of("0123456789abcdef-"), std::string::npos) << uuid;
    EXPECT_NE(NewWarcRecordId(), id);
}

}  // namespace
}  // namespace tessaly
