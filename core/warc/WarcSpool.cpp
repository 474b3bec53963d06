/*
 * Holds a byte stream in memory until it would pass the limit, then moves it into an unnamed
 * temporary file and keeps appending there. Append decides the switch, Size and InMemory report
 * the state, and ForEachPiece replays the bytes in the order they were appended.
 */
#include "warc/WarcSpool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/FileLock.h"

namespace tessaly {
namespace {

std::string TemporaryFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

[[noreturn]] void Fail(const std::string& what) {
    throw EFileError(what, "(web archive spool in " + TemporaryFolder() + ")", errno);
}

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail("cannot write the temporary file");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

TWarcSpool::~TWarcSpool() {
    if (fd_ >= 0) ::close(fd_);
}

// The moved-from spool is left with no file, so its destructor closes nothing the new owner holds.
TWarcSpool::TWarcSpool(TWarcSpool&& other) noexcept
    : limit_(other.limit_),
      memory_(std::move(other.memory_)),
      fd_(std::exchange(other.fd_, -1)),
      size_(std::exchange(other.size_, 0)) {}

TWarcSpool& TWarcSpool::operator=(TWarcSpool&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        limit_ = other.limit_;
        memory_ = std::move(other.memory_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void TWarcSpool::Append(std::string_view bytes) {
    if (bytes.empty()) return;
    // The switch happens when the new bytes would pass the limit: with a 1 MiB limit, 900 KiB held
    // and 200 KiB appended, everything goes to the file, earlier bytes first to keep their order.
    if (fd_ < 0 && memory_.size() + bytes.size() > limit_) {
        fd_ = ::open(TemporaryFolder().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ < 0) Fail("cannot make a temporary file");
        WriteAll(fd_, memory_);
        // Swapping with an empty string frees the memory, which clear would keep.
        std::string().swap(memory_);
    }
    if (fd_ >= 0)
        WriteAll(fd_, bytes);
    else
        memory_.append(bytes);
    size_ += bytes.size();
}

void TWarcSpool::ForEachPiece(const std::function<void(std::string_view)>& sink) const {
    if (fd_ < 0) {
        if (!memory_.empty()) sink(memory_);
        return;
    }
    std::string buffer(256 * 1024, '\0');
    off_t at = 0;
    while (static_cast<std::uint64_t>(at) < size_) {
        // pread at an explicit offset leaves the file position, where Append writes, untouched;
        // reading nothing before Size bytes counts as a failure.
        const ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail("cannot read the temporary file");
        sink(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        at += n;
    }
}

}  // namespace tessaly
