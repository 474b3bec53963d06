/*
 * Builds the web archive of one run. The constructor repairs the WARC folder below the output
 * folder and keeps one notice per repair, or the reason the repair failed. Start makes an exchange
 * recorder from the run's warcinfo fields and the sign-in hosts it must skip, and installs it as
 * the exchange observer. Finish removes the observer and closes the recorder, and the destructor
 * calls Finish as well. Failure and Files read the recorder, which is kept after Finish, so they
 * still answer once the run is over.
 */
#include "harvest/workers/RunRecording.h"

#include "net/ExchangeRecorder.h"
#include "platform/FileLock.h"
#include "platform/SpecialFolders.h"
#include "service/ProgramVersion.h"
#include "service/ServiceHosts.h"
#include "settings/DownloadSections.h"
#include "text/UrlUtils.h"
#include "warc/WarcScan.h"

namespace tessaly {
namespace {

std::string YesNo(bool b) {
    return b ? "yes" : "no";
}

// Joins with bare commas and no spaces, and gives "" for an empty list; {"jpg","png"} gives
// "jpg,png".
std::string Joined(const std::vector<std::string>& list) {
    std::string text;
    for (const auto& s : list) text += (text.empty() ? "" : ",") + s;
    return text;
}

// The host of the URL without its port, so "host:443" gives "host".
std::string HostOf(const std::string& url) {
    std::string host = ParseURL(url).host;
    if (const auto colon = host.find(':'); colon != std::string::npos) host.erase(colon);
    return host;
}

// The warcinfo fields of the run: who wrote it, the section and the options that shape what
// is fetched.
TWarcFields RunInfo(const TYahooDownloadOptions& o, const std::string& program) {
    // When the current section code matches no section, the warcinfo names the section "unknown".
    const auto section = SectionOfCode(o.CurrentSection());
    // One line of key=value pairs separated by "; ". The download delay shows its number only when
    // the delay is enabled, and "off" otherwise.
    const std::string options =
        "threads=" + std::to_string(o.intThreadCount) +
        "; ignore-duplicates=" + YesNo(o.boolIgnoreDuplicated) +
        "; download-all-files=" + YesNo(o.boolDownloadAllFiles) +
        "; include-extensions=" + Joined(o.IncludeExtensions) +
        "; exclude-extensions=" + Joined(o.ExcludeExtensions) +
        "; ignore-embedded-sites=" + Joined(o.IgnoreEmbbededSites) +
        "; auto-click=" + YesNo(o.boolEnableAutoClick) + "; download-delay=" +
        (o.boolEnableDownloadDelay ? std::to_string(o.intDownloadDelay) : "off") +
        "; timeout=" + std::to_string(o.intTimeOut);
    return {
        {"software", "Tessaly " + ProgramVersion() + " (" + program + ")"},
        {"format", "WARC File Format 1.1"},
        {"conformsTo",
         "https://iipc.github.io/warc-specifications/specifications/warc-format/warc-1.1/"},
        {"section", section ? SectionInfo(*section).cliName : "unknown"},
        {"options", options},
    };
}

}  // namespace

std::string WarcFolderOf(const std::string& outputFolder) {
    return IncludeTrailingDelimiter(outputFolder) + "WARC/";
}

TRunRecording::TRunRecording(const TYahooDownloadOptions& options, const std::string& outputFolder,
                             std::string program)
    : options_(options), folder_(WarcFolderOf(outputFolder)), program_(std::move(program)) {
    // The repair runs whether or not this run records. A file error becomes a notice instead of
    // making construction fail.
    try {
        for (const auto& repair : RepairWarcFolder(folder_))
            notices_.push_back(WarcRepairText(repair));
    } catch (const EFileError& e) {
        notices_.push_back(std::string("the web archive's files could not be repaired: ") +
                           e.what());
    }
}

TRunRecording::~TRunRecording() {
    Finish();
}

void TRunRecording::Start() {
    // Does nothing when recording is off or a recorder already exists, so a second Start keeps the
    // first recorder.
    if (!options_.boolRecordWarc || recorder_) return;
    recorder_ = std::make_shared<TExchangeRecorder>(
        folder_, RunInfo(options_, program_),
        std::vector<std::string>{hosts::kLogin, HostOf(options_.strAutoLoginURL),
                                 HostOf(options_.strAutoLoginErrorURL)});
    // From here on, every exchange reported to the observer goes to this recorder.
    SetExchangeObserver(recorder_);
}

void TRunRecording::Finish() {
    if (!recorder_) return;
    // The observer is detached before Close, so the recorder gets no more exchanges once it starts
    // closing.
    SetExchangeObserver(nullptr);
    recorder_->Close();
}

std::string TRunRecording::Failure() const {
    // Empty when Start never made a recorder.
    return recorder_ ? recorder_->Failure() : std::string();
}

std::vector<std::string> TRunRecording::Files() const {
    return recorder_ ? recorder_->Files() : std::vector<std::string>();
}

}  // namespace tessaly
