/*
 * Tests the platform layer inside a temporary home. It covers folders derived from XDG_DATA_HOME
 * and HOME, proxies read from the *_proxy variables, locked writers and whole-file reads, starting
 * programs, and the pacing clock that scales fixed waits. Several tests change environment
 * variables or PacingClock's scale, which are process-wide. The pacing tests set the scale back to
 * 0 when they finish.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdlib>

#include "files/FileUtils.h"
#include "platform/FileIo.h"
#include "platform/FileLock.h"
#include "platform/Pacing.h"
#include "platform/Processes.h"
#include "platform/SpecialFolders.h"
#include "platform/SystemProxy.h"
#include "support/TestEnv.h"

namespace tessaly {
namespace {

class PlatformTest : public test::TempHomeTest {};

TEST_F(PlatformTest, SpecialFoldersFollowTheEnvironment) {
    // These values assume the fixture points XDG_DATA_HOME at Dir()+"data/" and HOME at
    // Dir()+"home/".
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::AppData), Dir() + "data/");
    EXPECT_EQ(SettingsFolder(), Dir() + "data/Tessaly2/Data/");
    EXPECT_EQ(DebugFolder(), Dir() + "data/Tessaly2 Debug/");
    EXPECT_EQ(ConfigurationFolder(), Dir() + "data/Tessaly2/");
    EXPECT_EQ(DefaultOutputFolder(), Dir() + "home/Yahoo Groups Files/");
    EXPECT_EQ(PrivateStateFolder(), Dir() + "config/Tessaly2/");

    ::unsetenv("XDG_DATA_HOME");
    // Without XDG_DATA_HOME, the folder falls back to HOME's .local/share. A relative
    // XDG_DATA_HOME is ignored the same way.
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::AppData), Dir() + "home/.local/share/");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::AppData), Dir() + "home/.local/share/");
    ::unsetenv("HOME");
    ::unsetenv("XDG_DATA_HOME");
    // With neither variable set, the program's own folder is used, and its path ends in '/'.
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::AppData), ProgramFolder());
    EXPECT_EQ(ProgramFolder().back(), '/');
}

TEST_F(PlatformTest, ProxyFromTheEnvironment) {
    struct Case {
        const char* http;
        const char* https;
        const char* ftp;
        const char* all;
        const char* want[5];
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, {"", "", "", "", ""}},
        {"http://p:3128/",
         "http://p:3128",
         nullptr,
         "http://p:3128",
         {"p:3128", "p:3128", "p:3128", "p:3128", "p:3128"}},
        {"http://a:1", "http://b:2", nullptr, nullptr, {"a:1", "b:2", "", "", ""}},
        {nullptr, nullptr, nullptr, "socks5://s:1080", {"", "", "", "", "s:1080"}},
        {"http://a:1", nullptr, nullptr, "http://c:3", {"a:1", "c:3", "c:3", "", ""}},
    };
    for (const Case& c : cases) {
        // Both letter cases of every variable are cleared, so no case sees the previous case's
        // proxies. HTTPS_PROXY is set in upper case to show that form is read too.
        for (const char* name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy",
                                 "HTTP_PROXY", "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY"}) {
            ::unsetenv(name);
        }
        if (c.http) ::setenv("http_proxy", c.http, 1);
        if (c.https) ::setenv("HTTPS_PROXY", c.https, 1);
        if (c.ftp) ::setenv("ftp_proxy", c.ftp, 1);
        if (c.all) ::setenv("all_proxy", c.all, 1);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(GetSystemProxy(i), c.want[i]) << (c.http ? c.http : "-") << " #" << i;
    }
}

TEST_F(PlatformTest, LocksShowWhileAWriterHoldsTheFile) {
    const std::string path = Dir() + "item.bin";
    // A missing file counts as unlocked.
    EXPECT_FALSE(IsFileLocked(path));  // missing
    {
        TLockedFileWriter writer(path, false);
        writer.Write("part");
        EXPECT_TRUE(IsFileLocked(path));
        // While the first writer holds the file, opening a second writer (in append mode) throws
        // EFileError. Close releases the lock.
        EXPECT_THROW(TLockedFileWriter(path, true), EFileError);
        writer.Close();
        EXPECT_FALSE(IsFileLocked(path));
    }
    // Opening in append mode keeps the existing "part".
    TLockedFileWriter appender(path, true);
    appender.Write("+more");
    appender.Close();
    EXPECT_EQ(ReadFile(path), "part+more");

    WriteTextFile(Dir() + "t.txt", "abc");
    EXPECT_EQ(ReadFile(Dir() + "t.txt"), "abc");
    // A missing parent folder throws instead of being created.
    EXPECT_THROW(WriteTextFile(Dir() + "no/such/dir/t.txt", "x"), EFileError);
}

// What is no file to read fails as a value: no file at all is no content, a folder or a pipe an
// error (a pipe is never waited on: the reader would hang until a writer came).
TEST_F(PlatformTest, WholeFilesComeBackAsWritten) {
    const std::string path = Dir() + "whole.bin";
    std::string bytes(300000, 'x');
    // The embedded NUL shows the content is handled as bytes, not as a C string.
    bytes[7] = '\0';
    WriteTextFile(path, bytes);
    EXPECT_EQ(ReadWholeFile(path), bytes);
    EXPECT_EQ(ReadWholeFile(Dir() + "missing"), std::nullopt);
    // A path below a regular file counts as no file, like a missing one.
    EXPECT_EQ(ReadWholeFile(path + "/below-a-file"), std::nullopt);

    ASSERT_EQ(::mkfifo((Dir() + "pipe").c_str(), 0600), 0);
    for (const std::string& other : {Dir(), Dir() + "pipe"}) {
        try {
            (void)ReadWholeFile(other);
            ADD_FAILURE() << other << " was read";
        } catch (const EFileError& e) {
            // A folder fails with EISDIR and a pipe with EINVAL, without waiting for a writer.
            EXPECT_EQ(e.Error(), other == Dir() ? EISDIR : EINVAL) << other;
        }
    }
}

TEST_F(PlatformTest, RunProgramStartsAndWaits) {
    const std::string marker = Dir() + "ran";
    // The quoted script reaches sh as one argument. With the second flag true, the marker exists
    // by the time the call returns.
    EXPECT_TRUE(RunProgram("sh -c \"echo ok > '" + marker + "'\"", true, true));
    EXPECT_EQ(ReadFile(marker), "ok\n");
    // A program that cannot be started, or an empty command, returns false.
    EXPECT_FALSE(RunProgram("/no/such/program --x", false, true));
    EXPECT_FALSE(RunProgram("", false, false));
}

TEST_F(PlatformTest, PacingScalesFixedWaits) {
    using Clock = std::chrono::steady_clock;
    // A scale of 0 makes fixed waits instant: 10 s of PacedSleep plus 10 s of Delay must finish
    // within 2 s.
    PacingClock::SetScale(0);
    auto t0 = Clock::now();
    PacedSleep(10000);
    Delay(10000);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
    PacingClock::SetScale(0.5);
    // A scale of 0.5 halves 2000 ms to 1000.
    EXPECT_EQ(PacingClock::Scaled(std::chrono::milliseconds(2000)).count(), 1000);
    // A negative scale is refused and the scale becomes 1.0.
    PacingClock::SetScale(-3);
    EXPECT_EQ(PacingClock::Scale(), 1.0);
    PacingClock::SetScale(0);
}

TEST_F(PlatformTest, DelayKeepsProcessingEvents) {
    int argc = 0;
    // QTimer needs a QCoreApplication for its event to be delivered.
    QCoreApplication app(argc, nullptr);
    PacingClock::SetScale(1);
    bool fired = false;
    QTimer::singleShot(10, [&fired] { fired = true; });
    auto t0 = std::chrono::steady_clock::now();
    // Delay keeps processing events, so the 10 ms timer fires inside the 100 ms wait. At scale 1
    // the wait lasts its full length.
    Delay(100);
    auto took = std::chrono::steady_clock::now() - t0;
    PacingClock::SetScale(0);
    EXPECT_TRUE(fired);
    EXPECT_GE(took, std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace tessaly
