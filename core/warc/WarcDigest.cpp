#include "warc/WarcDigest.h"

#include <nettle/sha1.h>

#include <array>

namespace tessaly {

// Nettle's SHA-1 (the TLS library's own, already in the process) uses the processor's SHA
// instructions where it has them: the digests of a page's records cost a fraction of a
// portable implementation's.
struct TWarcDigest::State {
    sha1_ctx ctx{};
    State() { sha1_init(&ctx); }
};

TWarcDigest::TWarcDigest() : state_(std::make_unique<State>()) {}
TWarcDigest::~TWarcDigest() = default;

void TWarcDigest::Add(std::string_view bytes) {
    sha1_update(&state_->ctx, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

std::string TWarcDigest::Text() const {
    // sha1_digest ends the context: a copy keeps this one open for more bytes.
    sha1_ctx done = state_->ctx;
    std::array<std::uint8_t, SHA1_DIGEST_SIZE> sum{};
    sha1_digest(&done, sum.size(), sum.data());
    return "sha1:" +
           Base32(std::string_view(reinterpret_cast<const char*>(sum.data()), sum.size()));
}

std::string Base32(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string out;
    out.reserve((bytes.size() + 4) / 5 * 8);
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : bytes) {
        buffer = (buffer << 8) | static_cast<unsigned char>(c);
        bits += 8;
        while (bits >= 5) {
            out += kAlphabet[(buffer >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    if (bits > 0) out += kAlphabet[(buffer << (5 - bits)) & 31];
    while (out.size() % 8 != 0) out += '=';
    return out;
}

}  // namespace tessaly
