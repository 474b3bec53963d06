#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/ImageViewer.h"
#include "platform/Pacing.h"
#include "platform/Processes.h"
#include "platform/SpecialFolders.h"
#include "support/TestEnv.h"

namespace tessaly {
namespace {

// Each test starts as a new run would: the viewer may be started again.
class ImageViewerTest : public test::TempHomeTest {
protected:
    void SetUp() override {
        test::TempHomeTest::SetUp();
        ResetImageViewerStarts();
    }
};

// Plays the viewer: accepts one connection and returns every byte it sent.
class FakeViewer {
public:
    FakeViewer() {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string path = ImageViewerSocketPath();
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd_, 4) != 0) {
            throw std::runtime_error("cannot listen on " + path);
        }
        thread_ = std::thread([this] {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[256];
            ssize_t n;
            while ((n = ::recv(c, buf, sizeof buf, 0)) > 0)
                received_.append(buf, static_cast<std::size_t>(n));
            ::close(c);
        });
    }
    ~FakeViewer() {
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    std::string Received() {
        thread_.join();
        return received_;
    }

private:
    int fd_ = -1;
    std::thread thread_;
    std::string received_;
};

// The bytes of one announcement of `text` (shorter than 252 bytes): identifier 0, the block's
// size, both little endian, then the block.
std::string Frame(const std::string& text) {
    std::string frame("\0\0\0\0", 4);
    frame.push_back(static_cast<char>(text.size() + 4));
    frame.append("\0\0\0", 3);
    return frame + "\x01\x03" + text + std::string("\0\0", 2);
}

TEST_F(ImageViewerTest, AnnouncementCarriesTheCopyDataBlock) {
    FakeViewer viewer;
    AnnouncePreview("/out/Photos/g/pic.jpg");
    EXPECT_EQ(viewer.Received(), Frame("/out/Photos/g/pic.jpg"));
}

TEST_F(ImageViewerTest, BlockLayout) {
    EXPECT_EQ(ImageViewerBlock("wakeup"), std::string("\x01\x03wakeup\0\0", 10));
    EXPECT_EQ(ImageViewerBlock("\x03"), std::string("\x03\x03\x03\0\0", 5));
}

// With no viewer to take it (no socket, or the socket file of a viewer that has ended), the
// announcement is dropped: it returns, and a viewer that comes up afterwards receives only what is
// announced to it, nothing kept from before.
TEST_F(ImageViewerTest, NoViewerMeansTheAnnouncementIsDropped) {
    const std::string path = ImageViewerSocketPath();
    for (const bool staleSocket : {false, true}) {
        SCOPED_TRACE(staleSocket ? "socket file of an ended viewer" : "no socket");
        std::filesystem::remove(path);
        if (staleSocket) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
            ::close(fd);  // never listened: a connection is refused, the file stays
            ASSERT_TRUE(std::filesystem::exists(path));
        }
        AnnouncePreview("/dropped.jpg");

        std::filesystem::remove(path);
        FakeViewer viewer;
        AnnouncePreview("/later.jpg");
        EXPECT_EQ(viewer.Received(), Frame("/later.jpg"));
    }
}

// No viewer installed beside the program: the first announcement of a run forks nothing and
// waits for nothing, nor does any after it; the next run (a reset) looks again and reaches a
// viewer that listens by then. The designed start wait here would be 20 s.
TEST_F(ImageViewerTest, NoViewerInstalledMeansNoStartAndNoWait) {
    ASSERT_FALSE(IsRunnableProgram(ProgramFolder() + "glimview"));
    std::filesystem::remove(ImageViewerSocketPath());
    const double scale = PacingClock::Scale();
    PacingClock::SetScale(10);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(StartImageViewer(true));
    for (int i = 0; i < 20; ++i) AnnouncePreview("/next.jpg");
    const auto took = std::chrono::steady_clock::now() - t0;
    PacingClock::SetScale(scale);
    EXPECT_LT(took, std::chrono::seconds(10));

    ResetImageViewerStarts();
    FakeViewer viewer;
    AnnouncePreview("/next run.jpg");
    EXPECT_EQ(viewer.Received(), Frame("/next run.jpg"));
}

// The gate lets one try through at a time; a failed start closes it until the next run, a start
// that came up opens it again, and of many downloads that find no viewer at once only one tries.
TEST(StartGateTest, OneTryPerRun) {
    TStartGate gate;
    EXPECT_TRUE(gate.TryStart());
    EXPECT_FALSE(gate.TryStart());  // being tried
    gate.Started();
    EXPECT_TRUE(gate.TryStart());
    gate.Failed();
    EXPECT_FALSE(gate.TryStart());
    EXPECT_FALSE(gate.TryStart());
    gate.Reset();

    std::atomic<int> tries{0};
    std::vector<std::thread> downloads;
    for (int i = 0; i < 8; ++i)
        downloads.emplace_back([&] {
            if (gate.TryStart()) ++tries;
        });
    for (auto& t : downloads) t.join();
    EXPECT_EQ(tries.load(), 1);
}

}  // namespace
}  // namespace tessaly
