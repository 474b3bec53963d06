// End-to-end runs of `tessaly-cli download --warc` against the simulated service (pacing 0),
// checked by outside readers: warcio (the web-archiving community's WARC library, from npm, in
// tools/node_modules) reads and indexes every record, and warc-check.mjs reads the files on its
// own and recomputes every digest. The archive holds exactly the exchanges of the service's
// request log after the sign-in, and none of the member's secrets.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "service/ServiceHosts.h"
#include "support/CliFixture.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::CliRun;

struct Shell {
    int status = -1;
    std::string out;
};

Shell RunShell(const std::string& command) {
    Shell r;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) lines.push_back(l);
    return lines;
}

// The JSON string value of `key` in a one-line object.
std::string JsonField(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\":\"";
    const auto at = line.find(tag);
    if (at == std::string::npos) return {};
    const auto end = line.find('"', at + tag.size());
    return line.substr(at + tag.size(), end - at - tag.size());
}

class WarcCliTest : public test::CliSectionTest {
protected:
    void SetUp() override {
        test::CliSectionTest::SetUp();
        if (!fs::exists(Warcio())) {
            // Under CI the tool is installed by scripts/bootstrap: missing, it is a failure.
            if (std::getenv("CI") != nullptr) FAIL() << "warcio is not installed: " << Warcio();
            GTEST_SKIP() << "warcio is not installed (npm ci in tools/): " << Warcio();
        }
    }

    static std::string Warcio() {
        return std::string(TESSALY_TOOLS_DIR) + "/node_modules/.bin/warcio";
    }

    std::vector<std::string> WarcFiles() const {
        std::vector<std::string> files;
        if (!fs::exists(Out() + "WARC")) return files;
        for (const auto& e : fs::directory_iterator(Out() + "WARC"))
            if (e.path().string().ends_with(".warc.gz")) files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }

    // warc-check.mjs over every file: "file ..." lines, problems and secrets found.
    Shell Check(const std::vector<std::string>& secrets = {}) const {
        std::string command = "node " + Quoted(TESSALY_WARC_CHECK);
        for (const auto& s : secrets) command += " --secret " + Quoted(s);
        for (const auto& f : WarcFiles()) command += " " + Quoted(f);
        return RunShell(command);
    }

    // The records warcio reads from `file`.
    static int WarcioRecords(const std::string& file) {
        const Shell s = RunShell(Quoted(Warcio()) + " index " + Quoted(file));
        EXPECT_EQ(s.status, 0) << s.out;
        const std::vector<std::string> lines = Lines(s.out);
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("warc-type") != std::string::npos;
        }));
    }

    // warcio's CDXJ of `file`, sorted.
    static std::vector<std::string> WarcioCdxj(const std::string& file) {
        const Shell s = RunShell("LC_ALL=C " + Quoted(Warcio()) + " cdx-index " + Quoted(file));
        EXPECT_EQ(s.status, 0) << s.out;
        std::vector<std::string> lines = Lines(s.out);
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // "host/path status" of each exchange the service answered but the sign-in, in any order.
    std::multiset<std::string> LoggedExchanges() {
        std::multiset<std::string> seen;
        for (const auto& e : Service().Log())
            if (e.host != hosts::kLogin)
                seen.insert(e.host + e.path.substr(0, e.path.find('?')) + " " +
                            std::to_string(e.status));
        return seen;
    }

    // Everything a run's archive must be: every file read by warcio and by the check script
    // alike with every digest right, warcio's index of each file the same as ours, and the
    // responses exactly the exchanges the service answered after the sign-in.
    void ExpectArchiveOfRun(const std::string& what) {
        const std::vector<std::string> files = WarcFiles();
        ASSERT_FALSE(files.empty()) << what;
        const Shell check = Check();
        EXPECT_EQ(check.status, 0) << what << check.out;
        EXPECT_EQ(check.out.find("problem:"), std::string::npos) << what << check.out;
        std::multiset<std::string> indexed;
        for (const auto& file : files) {
            const std::string line = "file " + file + " records ";
            const auto at = check.out.find(line);
            ASSERT_NE(at, std::string::npos) << what << check.out;
            const int records = std::atoi(check.out.c_str() + at + line.size());
            EXPECT_EQ(WarcioRecords(file), records) << what << " " << file;
            EXPECT_NE(check.out.find(line + std::to_string(records) + " partial 0"),
                      std::string::npos)
                << what << check.out;

            const std::vector<std::string> theirs = WarcioCdxj(file);
            std::vector<std::string> ours = Lines(ReadFile(CdxjOf(file)));
            EXPECT_TRUE(std::is_sorted(ours.begin(), ours.end())) << what << " " << file;
            std::vector<std::string> onlyOurs, onlyTheirs;
            std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(),
                                std::back_inserter(onlyOurs));
            std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(),
                                std::back_inserter(onlyTheirs));
            EXPECT_TRUE(onlyOurs.empty() && onlyTheirs.empty())
                << what << " " << file << ": ours only " << ::testing::PrintToString(onlyOurs)
                << "; warcio's only " << ::testing::PrintToString(onlyTheirs);
            for (const auto& l : theirs) {
                std::string url = JsonField(l, "url");
                url = url.substr(url.find("://") + 3);
                url = url.substr(0, url.find('?'));
                indexed.insert(url + " " + JsonField(l, "status"));
            }
        }
        const std::multiset<std::string> logged = LoggedExchanges();
        std::vector<std::string> onlyIndexed, onlyLogged;
        std::set_difference(indexed.begin(), indexed.end(), logged.begin(), logged.end(),
                            std::back_inserter(onlyIndexed));
        std::set_difference(logged.begin(), logged.end(), indexed.begin(), indexed.end(),
                            std::back_inserter(onlyLogged));
        EXPECT_TRUE(onlyIndexed.empty() && onlyLogged.empty())
            << what << ": recorded but not in the log: " << ::testing::PrintToString(onlyIndexed)
            << "; in the log but not recorded: " << ::testing::PrintToString(onlyLogged);
    }

    static std::string CdxjOf(const std::string& warc) {
        return warc.substr(0, warc.size() - std::string(".warc.gz").size()) + ".cdxj";
    }

    // The values of the cookies the service set, as the program kept them.
    std::vector<std::string> CookieValues() const {
        std::vector<std::string> values;
        const char* config = std::getenv("XDG_CONFIG_HOME");
        std::ifstream in(std::string(config != nullptr ? config : "") + "/Tessaly2/cookies.txt");
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            const std::string value = line.substr(line.rfind('\t') + 1);
            if (value.size() >= 4) values.push_back(value);
            // The session cookie carries the token in "v=1&n=TOKEN".
            if (const auto n = value.find("n="); n != std::string::npos)
                values.push_back(value.substr(n + 2));
        }
        return values;
    }
};

// Each section, with the faults that bring redirects, re-authorisation pages, error answers
// and throttled answers into the run, recorded whole and indexed as warcio indexes it; a
// second Files run skips the duplicates and records none of them.
TEST_F(WarcCliTest, EverySectionRecordsTheExchangesOfItsRunAfterTheSignIn) {
    struct Case {
        const char* section;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"messages", {"DemoGroup", "--to", "12"}},
        {"attachments", {"--threads", "3", "DemoGroup", "--to", "12"}},
        {"files", {"--threads", "3", "--no-ignore-duplicates", "DemoGroup"}},
        {"files", {"--threads", "3", "--ignore-duplicates", "DemoGroup"}},
        {"photos", {"--threads", "2", "DemoGroup"}},
    };
    groupsim::Faults faults;
    faults.throttleFor = "/message/3";
    faults.throttleTimes = 1;
    faults.statusFor = {{"/message/7", 500}};
    faults.failTimes = 1;
    for (const Case& c : cases) {
        const std::string what = std::string(c.section) + " " + c.args.front();
        fs::remove_all(Out() + "WARC");
        Service().SetFaults(faults);
        Service().ClearLog();
        std::vector<std::string> args = c.args;
        args.push_back("--warc");
        const CliRun run = Download(c.section, args);
        EXPECT_TRUE(run.status == 0 || run.status == 3) << what << run.out << run.err;
        ExpectArchiveOfRun(what);
    }
}

// The password (also URL-encoded) and every cookie value the service set occur in no file;
// the cookies that were sent and set are there, withheld, and warcinfo says so.
TEST_F(WarcCliTest, NoSecretEntersTheArchive) {
    const CliRun run = Download("messages", {"DemoGroup", "--to", "6", "--warc"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> secrets = CookieValues();
    ASSERT_FALSE(secrets.empty()) << "no cookie was kept";
    secrets.emplace_back("tessaly-demo");
    secrets.emplace_back("tessaly%2Ddemo");
    secrets.emplace_back("passwd=");
    const Shell check = Check(secrets);
    EXPECT_EQ(check.out.find("secret:"), std::string::npos) << check.out;
    const std::string text = RunShell("zcat " + Quoted(WarcFiles().at(0))).out;
    EXPECT_NE(text.find("Cookie: [withheld]"), std::string::npos);
    EXPECT_NE(text.find("withheld: the sign-in exchanges are not recorded"), std::string::npos);
}

// A small file limit: the run rolls over to further files, each its own warcinfo and index.
// The option is kept for the next run, and --no-warc turns it off again.
TEST_F(WarcCliTest, FilesRollOverAtTheLimitAndTheChoiceIsKept) {
    ::setenv("TESSALY_WARC_FILE_LIMIT", "20000", 1);
    Service().ClearLog();
    const CliRun run = Download("messages", {"DemoGroup", "--to", "20", "--warc"});
    ::unsetenv("TESSALY_WARC_FILE_LIMIT");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_GE(WarcFiles().size(), 3u);
    ExpectArchiveOfRun("rollover");

    // The archive's top page lists each file with its size and its records.
    ASSERT_EQ(Run({"archive", "build", Out()}).status, 0);
    const std::string top = ReadFile(Out() + "Archive/index.html");
    const Shell check = Check();
    for (const auto& file : WarcFiles()) {
        const std::string line = "file " + file + " records ";
        const int records = std::atoi(check.out.c_str() + check.out.find(line) + line.size());
        const std::string name = fs::path(file).filename().string();
        EXPECT_NE(
            top.find(name + "</a></td><td class=\"num\">" + std::to_string(fs::file_size(file)) +
                     "</td><td class=\"num\">" + std::to_string(records) + "</td>"),
            std::string::npos)
            << name << "\n"
            << top;
    }

    const std::size_t before = WarcFiles().size();
    ASSERT_EQ(Download("messages", {"DemoGroup", "--to", "2"}).status, 0);
    EXPECT_GT(WarcFiles().size(), before) << "the option was not kept";
    ASSERT_EQ(Download("messages", {"DemoGroup", "--to", "2", "--no-warc"}).status, 0);
    const std::size_t off = WarcFiles().size();
    ASSERT_EQ(Download("messages", {"DemoGroup", "--to", "2"}).status, 0);
    EXPECT_EQ(WarcFiles().size(), off);
}

// Ten kill -9 at random moments of recording runs: every complete record of every file reads
// back with its digests right, and the next start trims each cut file, says so, and leaves only
// files that warcio reads whole, each with its index.
// What the next start says of a file a kill cut: trimmed to its complete records, or removed
// when the kill came before its first record was whole.
bool SaysRepaired(const std::string& err) {
    return err.find("ended in a partial record") != std::string::npos ||
           err.find("held no complete record") != std::string::npos;
}

TEST_F(WarcCliTest, KilledRunsLeaveCompleteRecordsAndTheNextStartRepairs) {
    const char* seedText = std::getenv("TESSALY_KILL_SEED");
    const unsigned seed =
        seedText != nullptr ? static_cast<unsigned>(std::atoi(seedText)) : std::random_device{}();
    std::cout << "TESSALY_KILL_SEED=" << seed << "\n";
    std::mt19937 random(seed);
    groupsim::Faults slow;  // a run long enough to be killed at any of its moments
    slow.latencyMs = 20;
    Service().SetFaults(slow);
    bool cut = false;  // the last run left a file cut in a record
    for (int round = 0; round < 10; ++round) {
        const int afterMs = std::uniform_int_distribution<int>(50, 900)(random);
        std::thread killer;
        const CliRun run =
            Download("files", {"--threads", "3", "--no-ignore-duplicates", "DemoGroup", "--warc"},
                     [&](pid_t pid) {
                         killer = std::thread([pid, afterMs] {
                             std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
                             ::kill(pid, SIGKILL);
                         });
                     });
        if (killer.joinable()) killer.join();
        if (cut) {
            EXPECT_TRUE(SaysRepaired(run.err)) << run.err;
        }
        const Shell check = Check();
        EXPECT_EQ(check.out.find("problem:"), std::string::npos)
            << "round " << round << " after " << afterMs << " ms\n"
            << check.out;
        cut = check.out.find(" partial 1") != std::string::npos;
    }
    Service().SetFaults({});
    const CliRun next = Download("messages", {"DemoGroup", "--to", "1", "--no-warc"});
    EXPECT_EQ(next.status, 0) << next.err;
    if (cut) {
        EXPECT_TRUE(SaysRepaired(next.err)) << next.err;
    }
    const Shell check = Check();
    EXPECT_EQ(check.out.find("partial 1"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("problem:"), std::string::npos) << check.out;
    for (const auto& file : WarcFiles()) {
        EXPECT_TRUE(fs::exists(CdxjOf(file))) << file;
        EXPECT_EQ(WarcioCdxj(file), Lines(ReadFile(CdxjOf(file)))) << file;
    }
}

}  // namespace
}  // namespace tessaly
