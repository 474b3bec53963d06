#include "warc/WarcDigest.h"

#include <QCryptographicHash>

namespace tessaly {

struct TWarcDigest::State {
    QCryptographicHash hash{QCryptographicHash::Sha1};
};

TWarcDigest::TWarcDigest() : state_(std::make_unique<State>()) {}
TWarcDigest::~TWarcDigest() = default;

void TWarcDigest::Add(std::string_view bytes) {
    state_->hash.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string TWarcDigest::Text() const {
    const QByteArray sum = state_->hash.result();
    return "sha1:" +
           Base32(std::string_view(sum.constData(), static_cast<std::size_t>(sum.size())));
}

std::string Base32(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string out;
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
