#pragma once
// The commands of tessaly-cli about the member's groups: login (sign in, store and list the
// groups) and groups (list the cached groups with their marks). Each returns the exit status.

#include <string>

#include "cli/Credentials.h"

namespace tessaly {
class TYahooDownloadOptions;
}

namespace tessaly::cli {

// `login`: the groups from the cache when `useCache` and it has any, else from the service.
[[nodiscard]] int RunLogin(TYahooDownloadOptions& options, const Credentials& creds, bool useCache);
// `groups`: the cached groups of `userGiven` (the stored login when empty).
[[nodiscard]] int RunGroups(const std::string& userGiven);

}  // namespace tessaly::cli
