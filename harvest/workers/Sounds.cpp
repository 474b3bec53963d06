/*
 * Plays a wave file through the first sound player found on the search path. The error and success
 * sounds play only when sound events are enabled.
 */
#include "harvest/workers/Sounds.h"

#include <QStandardPaths>
#include <QString>
#include <filesystem>

#include "platform/Processes.h"
#include "settings/DownloadOptions.h"

namespace tessaly {

bool PlayWaveFile(const std::string& fileName) {
    std::error_code ec;
    // An empty name, or a path that is not a regular file, returns false before any player is
    // looked up. A stat error is reported through ec and is not thrown.
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec)) return false;
    // The first player found is the only one run, and its result is returned even when it fails.
    for (const char* player : {"paplay", "aplay", "play"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(player));
        if (path.isEmpty()) continue;
        const std::string quoted = "\"" + path.toStdString() + "\" \"" + fileName + "\"";
        return RunProgram(quoted, true, true);
    }
    return false;
}

void PlayErrorSound(const TYahooDownloadOptions& options) {
    if (options.boolEnableSoundEvents) PlayWaveFile(options.strErrorWaveFile);
}

void PlaySuccessSound(const TYahooDownloadOptions& options) {
    if (options.boolEnableSoundEvents) PlayWaveFile(options.strSucessWaveFile);
}

}  // namespace tessaly
