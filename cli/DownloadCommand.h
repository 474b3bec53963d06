#pragma once
// tessaly-cli download: one section of the chosen groups into an output folder, with the rows
// of the run on the terminal and Ctrl-C as Stop (twice: Stop All).

#include <optional>
#include <string>
#include <vector>

#include "cli/Credentials.h"

class QCoreApplication;

namespace tessaly {
class TYahooDownloadOptions;
}

namespace tessaly::cli {

struct DownloadArgs {
    std::string section = "messages";
    std::string current, fromGroup;
    bool checked = false, all = false, favourites = false, checkedFavourites = false;
    std::vector<std::string> names;
    std::string out;
    int from = 0, to = 0;
    bool resume = false, debug = false;
    int threads = 0;                       // 0: as the options have it
    std::optional<bool> ignoreDuplicates;  // unset: as the options have it
    std::optional<bool> warc;              // unset: as the options have it
};

// The --section names, "messages, attachments, files or photos".
[[nodiscard]] std::string SectionNamesText();

// Runs the download on `app`'s event loop; the exit status.
[[nodiscard]] int RunDownload(QCoreApplication& app, TYahooDownloadOptions& options,
                              const Credentials& creds, const DownloadArgs& a);

}  // namespace tessaly::cli
