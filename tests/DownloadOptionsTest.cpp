/*
 * Tests the download options: the defaults when no file exists, how Load clamps, maps and falls
 * back on bad values, and how Save writes keys and list sections while keeping content it does not
 * own. Also tests the status names and the debug-list writer. Paths are checked against the
 * fixture's Dir().
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "files/GeneralUtils.h"
#include "platform/SpecialFolders.h"
#include "settings/DownloadOptions.h"
#include "settings/SettingsFileEx.h"
#include "status/DownloadStatus.h"
#include "support/TestEnv.h"

namespace tessaly {
namespace {

class DownloadOptionsTest : public test::TempHomeTest {
protected:
    // more is appended after the Download keys, so it must open its own section headers.
    void WriteOptions(const std::string& downloadKeys, const std::string& more = "") {
        WriteFile(TYahooDownloadOptions::FileName(), "[Download]\n" + downloadKeys + more);
    }
};

TEST_F(DownloadOptionsTest, DefaultsAndTheFileSaveWrites) {
    EXPECT_EQ(TYahooDownloadOptions::FileName(), Dir() + "data/Tessaly2/Data/Options.ini");
    TYahooDownloadOptions o;
    // Load succeeds with no file and does not create one; the values below are the defaults.
    ASSERT_TRUE(o.Load());
    EXPECT_FALSE(std::filesystem::exists(TYahooDownloadOptions::FileName()));
    EXPECT_EQ(o.strSaveDir, Dir() + "home/Yahoo Groups Files/");
    EXPECT_EQ(o.intThreadCount, 1);
    EXPECT_EQ(o.intTimeOut, 60);
    EXPECT_EQ(o.intDownloadDelay, 30);
    EXPECT_EQ(o.fileNameFormatObj, 4);
    EXPECT_TRUE(o.boolIgnoreDuplicated);
    EXPECT_EQ(o.IncludeExtensions.size(), 39u);
    EXPECT_EQ(o.IncludeExtensions.front(), "C:BMP");
    EXPECT_EQ(o.ExcludeExtensions.size(), 22u);
    EXPECT_EQ(o.ExcludeExtensions.back(), "C:DOC");
    EXPECT_EQ(o.IgnoreEmbbededSites.size(), 21u);
    EXPECT_EQ(o.IgnoreEmbbededSites[8], "javascript");
    EXPECT_EQ(o.AutoClickButtons,
              std::vector<std::string>{"http://groups.yahoo.com/adultconf     I Accept"});
    EXPECT_EQ(o.strAutoLoginURL, "http://login.yahoo.com");
    EXPECT_EQ(o.strAutoLoginErrorURL, "login.yahoo.com/config/login");
    EXPECT_EQ(o.strSucessWaveFile, ProgramFolder() + "ok.wav");
    EXPECT_EQ(o.CurrentSection(), 0);

    // Save writes the Download keys in this fixed order, followed by one section per list.
    ASSERT_TRUE(o.Save());
    TSettingsFileEx ini(TYahooDownloadOptions::FileName());
    std::vector<std::string> keys, sections;
    ini.ReadSection("Download", keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"strSaveDir",
                                              "boolDebugDownloads",
                                              "boolAllowOverwrite",
                                              "boolUseMessageDateFormat",
                                              "boolIgnoreDuplicated",
                                              "intThreadCount",
                                              "intTimeOut",
                                              "boolEnableDownloadDelay",
                                              "intDownloadDelay",
                                              "boolGrabOtherGroups",
                                              "boolGrabOtherURLs",
                                              "fileNameFormatObj",
                                              "boolDownloadAllFiles",
                                              "boolEnableAutoClick",
                                              "strAutoLoginURL",
                                              "strAutoLoginErrorURL",
                                              "strAutoLoginUserName",
                                              "strAutoLoginPassword",
                                              "strAutoLoginSavePassword",
                                              "strAutoLoginSignInName",
                                              "boolEnableSoundEvents",
                                              "strSucessWaveFile",
                                              "strErrorWaveFile",
                                              "strUpdateServer",
                                              "boolRecordWarc"}));
    ini.ReadSections(sections);
    EXPECT_EQ(sections,
              (std::vector<std::string>{"Download", "IgnoreEmbbededSites", "AutoClickButtons",
                                        "IncludeExtensions", "ExcludeExtensions"}));
    // Lists are stored as a Count key and keys numbered from 1; a true boolean is written as 1.
    EXPECT_EQ(ini.ReadInteger("IgnoreEmbbededSites", "Count", 0), 21);
    EXPECT_EQ(ini.ReadString("AutoClickButtons", "1", ""), o.AutoClickButtons[0]);
    EXPECT_EQ(ini.ReadString("Download", "boolIgnoreDuplicated", ""), "1");
}

TEST_F(DownloadOptionsTest, LoadClampsAndMaps) {
    struct Case {
        const char* line;
        int threads, timeout, delay, format;
    };
    // Each row gives the Download keys, then the expected threads, timeout, delay and format. Row
    // one raises 0 threads to 1 and a timeout of 5 and a delay of 1 to 10, and maps format 7 to 1.
    // Row two lowers 15, 500 and 1000 to 9, 120 and 500.
    const Case cases[] = {
        {"intThreadCount=0\nintTimeOut=5\nintDownloadDelay=1\nfileNameFormatObj=7\n", 1, 10, 10, 1},
        {"intThreadCount=15\nintTimeOut=500\nintDownloadDelay=1000\nfileNameFormatObj=0\n", 9, 120,
         500, 0},
        {"intThreadCount=abc\nintTimeOut=\nfileNameFormatObj=x\n", 3, 45, 30, 4},
        {"fileNameFormatObj=2\n", 3, 45, 30, 2},
        {"", 3, 45, 30, 4},
    };
    for (const Case& c : cases) {
        WriteOptions(c.line);
        TYahooDownloadOptions o;
        // Threads and timeout keep these held values when their key is missing or unreadable (rows
        // three to five), while the format falls back to 4, not the held 3.
        o.intThreadCount = 3;  // a value held before the load
        o.intTimeOut = 45;
        o.fileNameFormatObj = 3;
        o.Load();
        EXPECT_EQ(o.intThreadCount, c.threads) << c.line;
        EXPECT_EQ(o.intTimeOut, c.timeout) << c.line;
        EXPECT_EQ(o.intDownloadDelay, c.delay) << c.line;
        EXPECT_EQ(o.fileNameFormatObj, c.format) << c.line;
    }
}

TEST_F(DownloadOptionsTest, LoadTextsBooleansAndLists) {
    WriteOptions(
        "strSaveDir=\nboolDebugDownloads=2\nboolGrabOtherURLs=0\nstrAutoLoginUserName=\n"
        "strAutoLoginPassword=pw\nstrSucessWaveFile=\n",
        "[IgnoreEmbbededSites]\nCount=2\n1=alpha\n2=Beta/\n[AutoClickButtons]\nCount=0\n"
        "[IncludeExtensions]\nCount=2\n1=c:jpg\n2=png\n");
    TYahooDownloadOptions o;
    o.Load();
    // An empty save folder falls back to the default output folder and an empty user name to
    // "login", but an empty success sound stays empty; only the absent error sound gets its
    // default.
    EXPECT_EQ(o.strSaveDir, DefaultOutputFolder());
    // Any nonzero value, here 2, reads as true.
    EXPECT_TRUE(o.boolDebugDownloads);
    EXPECT_FALSE(o.boolGrabOtherURLs);
    EXPECT_EQ(o.strAutoLoginUserName, "login");
    EXPECT_EQ(o.strAutoLoginPassword, "pw");
    EXPECT_EQ(o.strSucessWaveFile, "");
    EXPECT_EQ(o.strErrorWaveFile, ProgramFolder() + "error.wav");
    // List entries are upper-cased on load; a list whose Count is 0 gets its default entries, and
    // an absent section keeps all 22 defaults.
    EXPECT_EQ(o.IgnoreEmbbededSites, (std::vector<std::string>{"ALPHA", "BETA/"}));
    EXPECT_EQ(o.AutoClickButtons.size(), 1u);
    EXPECT_EQ(o.AutoClickButtons[0], "HTTP://GROUPS.YAHOO.COM/ADULTCONF     I ACCEPT");
    EXPECT_EQ(o.IncludeExtensions, (std::vector<std::string>{"C:JPG", "PNG"}));
    // A "C:" prefix marks an entry as checked; ChecklistEntryExtension strips it.
    EXPECT_TRUE(ChecklistEntryChecked(o.IncludeExtensions[0]));
    EXPECT_FALSE(ChecklistEntryChecked(o.IncludeExtensions[1]));
    EXPECT_EQ(ChecklistEntryExtension("C:JPG"), "JPG");
    EXPECT_EQ(o.ExcludeExtensions.size(), 22u);
}

TEST_F(DownloadOptionsTest, SaveClampsTheObjectAndKeepsForeignContent) {
    WriteOptions("custom=keep me\nintThreadCount=2\n", "[Mine]\nx=1\n");
    TYahooDownloadOptions o;
    o.Load();
    o.intThreadCount = 20;
    o.intTimeOut = 1;
    o.fileNameFormatObj = 9;
    o.strSaveDir = "/tmp/out/";
    o.Save();
    // Save clamps the object itself, not only the written file: 20 threads become 9 and a timeout
    // of 1 becomes 10, while format 9 is written as 0.
    EXPECT_EQ(o.intThreadCount, 9);
    EXPECT_EQ(o.intTimeOut, 10);
    TSettingsFileEx ini(TYahooDownloadOptions::FileName());
    EXPECT_EQ(ini.ReadString("Download", "intThreadCount", ""), "9");
    EXPECT_EQ(ini.ReadString("Download", "fileNameFormatObj", ""), "0");
    // Keys and sections that the options do not own survive the save.
    EXPECT_EQ(ini.ReadString("Download", "custom", ""), "keep me");
    EXPECT_EQ(ini.ReadString("Mine", "x", ""), "1");
    std::vector<std::string> keys;
    ini.ReadSection("Download", keys);
    EXPECT_EQ(keys.front(), "custom");  // present keys keep their place

    TYahooDownloadOptions again;
    again.Load();
    EXPECT_EQ(again.strSaveDir, "/tmp/out/");
    EXPECT_EQ(again.intThreadCount, 9);
}

TEST_F(DownloadOptionsTest, StatusNames) {
    EXPECT_EQ(StatusName(dsWithoutDups), "W/O Dups");
    EXPECT_EQ(StatusName(dsOk), "Ok");
    EXPECT_EQ(StatusName(dsWaiting), "Waiting");
    EXPECT_EQ(StatusName(dsWrongPassword), "Wrong Password");
    // Codes outside the known statuses, above or below, give an empty name.
    EXPECT_EQ(StatusName(14), "");
    EXPECT_EQ(StatusName(-1), "");
}

TEST_F(DownloadOptionsTest, SaveDebugListOnlyWhenDebugging) {
    TYahooDownloadOptions o;
    TGeneralUtils utils(o);
    // Nothing is written while boolDebugDownloads is false, not even the debug folder.
    utils.SaveDebugList("login.html", {"<html>", "</html>"});
    EXPECT_FALSE(std::filesystem::exists(DebugFolder()));
    o.boolDebugDownloads = true;
    utils.SaveDebugList("login.html", {"<html>", "</html>"});
    // Each line is followed by CR LF.
    EXPECT_EQ(ReadFile(DebugFolder() + "login.html"), "<html>\r\n</html>\r\n");
    // Path parts in the name are dropped, so the file lands in the debug folder and not two levels
    // up.
    utils.SaveDebugList("../../escape.html", {"x"});
    EXPECT_TRUE(std::filesystem::exists(DebugFolder() + "escape.html"));
    EXPECT_FALSE(std::filesystem::exists(Dir() + "escape.html"));
}

}  // namespace
}  // namespace tessaly
