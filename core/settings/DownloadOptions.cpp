/*
 * Reads and writes the download options in one settings file, driven by a single table of fields.
 * Each Field pairs a key with a Kind and a pointer to the member it fills, so Load and Save walk
 * the same list in the same order and pick the reading or writing rule by Kind. Scalar options
 * share the "Download" section, while each list is a numbered list in a section of its own. The
 * constructor and the static Default functions supply the values Load keeps when the file lacks a
 * key. The helpers at the end build and split the "C:"-marked checklist entries.
 */
#include "settings/DownloadOptions.h"

#include <filesystem>
#include <variant>

#include "platform/SpecialFolders.h"
#include "service/ServiceHosts.h"
#include "settings/SettingsFileEx.h"
#include "text/TextUtils.h"

namespace tessaly {
namespace {

using O = TYahooDownloadOptions;
constexpr const char* kSection = "Download";

// Picks how a field is read and written; Load and Save each switch over every value, so a new Kind
// needs a case in both.
enum class Kind {
    SaveDir,         // text; an empty stored value means the default folder
    Bool,            // the current value is the default
    Int,             // the current value is the default; clamped on load and save
    FileNameFormat,  // 0, 2, 3, 4 as they are, anything else 1; saved as 0 unless 1..4
    List,            // numbered list in its own section; only a non-empty list replaces
    LoginText,       // only a non-empty stored value replaces
    Text,            // the current value is the default; an empty stored value empties
};

using Member = std::variant<std::string O::*, bool O::*, std::int32_t O::*, std::uint8_t O::*,
                            std::vector<std::string> O::*>;

// One option's row: the key it is stored under, how it is handled and which member it fills.
struct Field {
    const char* key;
    Kind kind;
    // The alternative held must match the Kind: each case takes it with std::get, which throws
    // std::bad_variant_access on a mismatch, e.g. a Kind::Int row pointing at a bool member.
    Member member;
    // Left at {0, 0} and never used for any Kind but Int.
    TOptionRange range{0, 0};  // of Kind::Int
};

// The options in the order they are read and written.
const std::vector<Field>& Fields() {
    // The table is built once, on the first call, and shared by every later Load and Save.
    static const std::vector<Field> kFields = {
        {"strSaveDir", Kind::SaveDir, &O::strSaveDir},
        {"boolDebugDownloads", Kind::Bool, &O::boolDebugDownloads},
        {"boolAllowOverwrite", Kind::Bool, &O::boolAllowOverwrite},
        {"boolUseMessageDateFormat", Kind::Bool, &O::boolUseMessageDateFormat},
        {"boolIgnoreDuplicated", Kind::Bool, &O::boolIgnoreDuplicated},
        {"intThreadCount", Kind::Int, &O::intThreadCount, kThreadCountRange},
        {"intTimeOut", Kind::Int, &O::intTimeOut, kTimeOutRange},
        {"boolEnableDownloadDelay", Kind::Bool, &O::boolEnableDownloadDelay},
        {"intDownloadDelay", Kind::Int, &O::intDownloadDelay, kDownloadDelayRange},
        {"boolGrabOtherGroups", Kind::Bool, &O::boolGrabOtherGroups},
        {"boolGrabOtherURLs", Kind::Bool, &O::boolGrabOtherURLs},
        {"fileNameFormatObj", Kind::FileNameFormat, &O::fileNameFormatObj},
        {"boolDownloadAllFiles", Kind::Bool, &O::boolDownloadAllFiles},
        {"IgnoreEmbbededSites", Kind::List, &O::IgnoreEmbbededSites},
        {"boolEnableAutoClick", Kind::Bool, &O::boolEnableAutoClick},
        {"AutoClickButtons", Kind::List, &O::AutoClickButtons},
        {"strAutoLoginURL", Kind::LoginText, &O::strAutoLoginURL},
        {"strAutoLoginErrorURL", Kind::LoginText, &O::strAutoLoginErrorURL},
        {"strAutoLoginUserName", Kind::LoginText, &O::strAutoLoginUserName},
        {"strAutoLoginPassword", Kind::LoginText, &O::strAutoLoginPassword},
        {"strAutoLoginSavePassword", Kind::LoginText, &O::strAutoLoginSavePassword},
        {"strAutoLoginSignInName", Kind::LoginText, &O::strAutoLoginSignInName},
        {"boolEnableSoundEvents", Kind::Bool, &O::boolEnableSoundEvents},
        {"strSucessWaveFile", Kind::Text, &O::strSucessWaveFile},
        {"strErrorWaveFile", Kind::Text, &O::strErrorWaveFile},
        {"strUpdateServer", Kind::LoginText, &O::strUpdateServer},
        {"boolRecordWarc", Kind::Bool, &O::boolRecordWarc},
        // The extension checklists come last, each in a section of its own, so the rest of the
        // file keeps its long-standing order.
        {"IncludeExtensions", Kind::List, &O::IncludeExtensions},
        {"ExcludeExtensions", Kind::List, &O::ExcludeExtensions},
    };
    return kFields;
}

// Example: 2 stays 2, while 7, -1 and 1 all give 1.
std::uint8_t MapFileNameFormat(int v) {
    return v == 0 || v == 2 || v == 3 || v == 4 ? static_cast<std::uint8_t>(v) : 1;
}

void UpperAll(std::vector<std::string>& list) {
    for (auto& s : list) s = UpperCase(s);
}

// Marks each extension as checked, e.g. "JPG" becomes "C:JPG", so every default extension starts
// out selected.
std::vector<std::string> Checked(std::initializer_list<const char*> extensions) {
    std::vector<std::string> out;
    for (const char* e : extensions) out.push_back(std::string("C:") + e);
    return out;
}

}  // namespace

// Scalar defaults come from the member initializers in the header; here the lists, the login form
// texts, the sound files and the update host get theirs.
TYahooDownloadOptions::TYahooDownloadOptions()
    : strSaveDir(DefaultOutputFolder()),
      IncludeExtensions(DefaultIncludeExtensions()),
      ExcludeExtensions(DefaultExcludeExtensions()),
      IgnoreEmbbededSites(DefaultIgnoreEmbbededSites()),
      AutoClickButtons(DefaultAutoClickButtons()),
      strAutoLoginURL(std::string("http://") + hosts::kLogin),
      strAutoLoginErrorURL(std::string(hosts::kLogin) + "/config/login"),
      strAutoLoginUserName("login"),
      strAutoLoginPassword("passwd"),
      strAutoLoginSavePassword(".persistent"),
      strAutoLoginSignInName(".save"),
      strSucessWaveFile(ProgramFolder() + "ok.wav"),
      strErrorWaveFile(ProgramFolder() + "error.wav"),
      strUpdateServer(hosts::kUpdateServer) {}

std::vector<std::string> TYahooDownloadOptions::DefaultIncludeExtensions() {
    return Checked({"BMP", "GIF", "DIB",  "JPG", "JPEG", "JPE", "JP2",  "JPC",  "J2K", "PCX",
                    "PNG", "TGA", "TIFF", "AVI", "MPEG", "MPG", "MPE",  "MOV",  "RM",  "RAM",
                    "ASF", "ASX", "WM",   "WMX", "WMP",  "M1V", "MP2V", "MPV2", "IVF", "WVX",
                    "WAV", "DAT", "WMV",  "M3U", "MP3",  "ZIP", "RAR",  "PDF",  "EML"});
}

std::vector<std::string> TYahooDownloadOptions::DefaultExcludeExtensions() {
    return Checked({"VBS", "VB",   "JS",  "CMD", "LNK", "COM",  "BAT",   "PIF",
                    "BIN", "DLL",  "EXE", "SCR", "HTM", "HTML", "SHTML", "PHP",
                    "ASP", "ASPX", "PL",  "CGI", "TXT", "DOC"});
}

std::vector<std::string> TYahooDownloadOptions::DefaultIgnoreEmbbededSites() {
    const std::string groups = hosts::kGroups;
    return {
        std::string(hosts::kImages) + "/",
        std::string(hosts::kServiceDomain) + "/img/",
        "toolbar.google.com/",
        std::string(hosts::kHelp) + "/",
        std::string(hosts::kLogin) + "/",
        std::string(hosts::kRedirect) + "/",
        hosts::kProfiles,
        "browser.netscape.com",
        "javascript",
        ".topica.com",
        hosts::kClubs,
        hosts::kPhotos,
        hosts::kLegacyGroups,
        groups,
        hosts::kMail,
        ".hotmail.com",
        hosts::kDocs,
        "linksynergy.com",
        "cj.com",
        "shareasale.com",
        "sitemeter.com",
    };
}

std::vector<std::string> TYahooDownloadOptions::DefaultAutoClickButtons() {
    // A single entry: the page address followed by five spaces and the button caption.
    return {std::string("http://") + hosts::kGroups + "/adultconf" + "     " + "I Accept"};
}

std::string TYahooDownloadOptions::FileName() {
    // The settings folder text is prefixed as it is, with no separator added.
    return SettingsFolder() + "Options.ini";
}

bool TYahooDownloadOptions::Load() {
    const std::string path = FileName();
    // A missing file returns before the upper-casing below, so the lists keep the letter case of
    // their defaults.
    if (!std::filesystem::exists(path)) return true;
    TSettingsFileEx ini(path);
    for (const Field& f : Fields()) {
        switch (f.kind) {
            case Kind::SaveDir: {
                auto m = std::get<std::string O::*>(f.member);
                // ReadString falls back only when the key is missing; a stored empty value comes
                // back empty and is replaced by the default folder on the next line.
                this->*m = ini.ReadString(kSection, f.key, this->*m);
                if ((this->*m).empty()) this->*m = DefaultOutputFolder();
                break;
            }
            case Kind::Bool: {
                auto m = std::get<bool O::*>(f.member);
                this->*m = ini.ReadBool(kSection, f.key, this->*m);
                break;
            }
            case Kind::Int: {
                auto m = std::get<std::int32_t O::*>(f.member);
                // The current value is the fallback, and the stored number is clamped, e.g.
                // intTimeOut=5 loads as 10 and intThreadCount=12 as 9.
                this->*m = f.range.Clamp(ini.ReadInteger(kSection, f.key, this->*m));
                break;
            }
            case Kind::FileNameFormat: {
                auto m = std::get<std::uint8_t O::*>(f.member);
                // The fallback is 4, not the current value, so a missing key resets the format to
                // 4, and an unparsable one does too.
                this->*m = MapFileNameFormat(ini.ReadInteger(kSection, f.key, 4));
                break;
            }
            case Kind::List: {
                auto m = std::get<std::vector<std::string> O::*>(f.member);
                std::vector<std::string> list;
                // The list is filled only from the file, so an absent or empty section leaves the
                // defaults in place.
                ini.ReadNumberedList(f.key, list, "");
                if (!list.empty()) this->*m = std::move(list);
                break;
            }
            case Kind::LoginText: {
                auto m = std::get<std::string O::*>(f.member);
                // Both a missing key and an empty value keep the constructor's text.
                std::string v = ini.ReadString(kSection, f.key, "");
                if (!v.empty()) this->*m = std::move(v);
                break;
            }
            case Kind::Text: {
                auto m = std::get<std::string O::*>(f.member);
                this->*m = ini.ReadString(kSection, f.key, this->*m);
                break;
            }
        }
    }
    // After a successful read every list entry is held in upper case, whether it came from the
    // file or from the defaults.
    UpperAll(IncludeExtensions);
    UpperAll(ExcludeExtensions);
    UpperAll(IgnoreEmbbededSites);
    UpperAll(AutoClickButtons);
    return true;  // releasing the engine writes the file back only if loading changed it
}

bool TYahooDownloadOptions::Save() {
    const std::string path = FileName();
    // Only the folder chain is created here; the file itself is written by UpdateFile below.
    if (!std::filesystem::exists(path)) ForceDirectories(SettingsFolder());
    TSettingsFileEx ini(path);
    for (const Field& f : Fields()) {
        switch (f.kind) {
            case Kind::SaveDir:
            case Kind::LoginText:
            case Kind::Text:
                ini.WriteString(kSection, f.key, this->*std::get<std::string O::*>(f.member));
                break;
            case Kind::Bool:
                ini.WriteBool(kSection, f.key, this->*std::get<bool O::*>(f.member));
                break;
            case Kind::Int: {
                auto m = std::get<std::int32_t O::*>(f.member);
                // The member is clamped too, so the value in memory matches what is written, e.g.
                // intDownloadDelay 600 becomes 500 in both.
                this->*m = f.range.Clamp(this->*m);
                ini.WriteInteger(kSection, f.key, this->*m);
                break;
            }
            case Kind::FileNameFormat: {
                std::uint8_t v = this->*std::get<std::uint8_t O::*>(f.member);
                // Values 1..4 are written as they are and anything else as 0, e.g. 0 or 9 both
                // give 0.
                ini.WriteInteger(kSection, f.key, v >= 1 && v <= 4 ? v : 0);
                break;
            }
            case Kind::List:
                ini.WriteNumberedList(f.key,
                                      this->*std::get<std::vector<std::string> O::*>(f.member));
                break;
        }
    }
    ini.UpdateFile();  // here, not in the destructor, so a failed write reaches the caller
    return true;
}

// The "C:" mark is searched for anywhere in the entry, not only at its start.
bool ChecklistEntryChecked(const std::string& entry) {
    return ContainsText("C:", entry);
}

std::string ChecklistEntryExtension(const std::string& entry) {
    // Strips the "C:" mark, e.g. "C:JPG" gives "JPG".
    return ReplaceText(entry, "C:", "");
}

std::string MakeChecklistEntry(const std::string& extension, bool checked) {
    // Example: ("jpg", true) gives "C:JPG" and ("jpg", false) gives "JPG".
    return (checked ? "C:" : "") + UpperCase(extension);
}

}  // namespace tessaly
