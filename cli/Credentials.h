#pragma once
// Who a command signs in as: the member's user name and password, from the arguments, standard
// input, a prompt or the stored login, and how long the service may stay silent.

#include <string>

namespace tessaly {
class TYahooDownloadOptions;
}

namespace tessaly::cli {

struct Credentials {
    std::string user;
    bool passwordStdin = false;
    // How long the service may stay silent during any transfer, pages and items alike, for this
    // run; 0: as the options have it (intTimeOut).
    int timeoutSeconds = 0;
};

// The silence limit of the run in seconds.
[[nodiscard]] int SilenceLimit(const Credentials& creds, const TYahooDownloadOptions& options);

// The user name and password for this run: --user or the stored login; the password from
// standard input, a prompt, or the stored one (where storing it is allowed). False, said on
// standard error, when either is missing.
[[nodiscard]] bool ResolveCredentials(const Credentials& given, std::string& user,
                                      std::string& password);

}  // namespace tessaly::cli
