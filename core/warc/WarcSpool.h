#pragma once
// TWarcSpool: bytes kept in memory up to a limit and beyond it in an unnamed temporary file, so
// a record whose body is a file of a gigabyte costs no more memory than a small page.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tessaly {

class TWarcSpool {
public:
    static constexpr std::size_t kMemoryLimit = 1024 * 1024;
    explicit TWarcSpool(std::size_t memoryLimit = kMemoryLimit) : limit_(memoryLimit) {}
    ~TWarcSpool();
    TWarcSpool(const TWarcSpool&) = delete;
    TWarcSpool& operator=(const TWarcSpool&) = delete;
    TWarcSpool(TWarcSpool&& other) noexcept;
    TWarcSpool& operator=(TWarcSpool&& other) noexcept;

    // Throws EFileError when the temporary file cannot be made or written.
    void Append(std::string_view bytes);
    [[nodiscard]] std::uint64_t Size() const { return size_; }
    // Whether the bytes are all in memory (not spooled to a temporary file).
    [[nodiscard]] bool InMemory() const { return fd_ < 0; }
    // Hands the bytes in order to `sink`, in pieces. Throws EFileError when the temporary file
    // cannot be read.
    void ForEachPiece(const std::function<void(std::string_view)>& sink) const;

private:
    std::size_t limit_;
    std::string memory_;
    int fd_ = -1;  // the temporary file, once the bytes outgrew the memory limit
    std::uint64_t size_ = 0;
};

}  // namespace tessaly
