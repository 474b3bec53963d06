#pragma once
// TRunRecording: the web archive of one run (boolRecordWarc): WARC files in the output folder's
// WARC/ folder, recording every exchange of the run's HTTP clients from Start to Finish.
//
// Made while the run holds its output folder (TRunLock), before anything is fetched: the WARC
// files that a killed run left there (without their index) are repaired first, whether or not
// this run records, and Notices says what was cut.

#include <memory>
#include <string>
#include <vector>

#include "settings/DownloadOptions.h"

namespace tessaly {

class TExchangeRecorder;

class TRunRecording {
public:
    // `program`: the program's name for the warcinfo record ("tessaly-cli", "tessaly").
    TRunRecording(const TYahooDownloadOptions& options, const std::string& outputFolder,
                  std::string program);
    ~TRunRecording();
    TRunRecording(const TRunRecording&) = delete;
    TRunRecording& operator=(const TRunRecording&) = delete;

    // What the repair did, a line each, and why it failed (a file that could not be read or
    // trimmed).
    [[nodiscard]] const std::vector<std::string>& Notices() const { return notices_; }
    // Starts recording the run's exchanges when the option asks for it; those with the sign-in
    // hosts (the login form, what it posts, the direct login) are never recorded.
    void Start();
    // Stops recording and closes the last file with its index.
    void Finish();
    [[nodiscard]] bool Recording() const { return recorder_ != nullptr; }
    // Why the archive could not be written ("" when it was, or when nothing was recorded).
    [[nodiscard]] std::string Failure() const;
    [[nodiscard]] std::vector<std::string> Files() const;

private:
    const TYahooDownloadOptions& options_;
    std::string folder_;  // output folder's WARC/
    std::string program_;
    std::vector<std::string> notices_;
    std::shared_ptr<TExchangeRecorder> recorder_;
};

// The folder of the web archive below an output folder.
[[nodiscard]] std::string WarcFolderOf(const std::string& outputFolder);

}  // namespace tessaly
