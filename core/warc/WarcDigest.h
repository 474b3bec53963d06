#pragma once
// SHA-1 digests as the web-archive tools write them: "sha1:" and the 20 bytes in base32
// (RFC 4648, upper case, 32 letters and digits).

#include <memory>
#include <string>
#include <string_view>

namespace tessaly {

class TWarcDigest {
public:
    TWarcDigest();
    ~TWarcDigest();
    TWarcDigest(const TWarcDigest&) = delete;
    TWarcDigest& operator=(const TWarcDigest&) = delete;

    void Add(std::string_view bytes);
    // "sha1:" + base32 of what was added so far.
    [[nodiscard]] std::string Text() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

[[nodiscard]] std::string Base32(std::string_view bytes);

}  // namespace tessaly
