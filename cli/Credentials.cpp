/*
 * Chooses the run's silence limit and the sign-in details, preferring what the command gives over
 * the stored login.
 */
#include "cli/Credentials.h"

#include <unistd.h>

#include <iostream>

#include "cli/TerminalUi.h"
#include "registry/ProgramRegistry.h"
#include "settings/DownloadOptions.h"
#include "text/TextUtils.h"

namespace tessaly::cli {

// A positive timeoutSeconds wins; 0 or below falls back to the options, e.g. 0 with intTimeOut 60
// gives 60.
int SilenceLimit(const Credentials& creds, const TYahooDownloadOptions& options) {
    return creds.timeoutSeconds > 0 ? creds.timeoutSeconds : options.intTimeOut;
}

bool ResolveCredentials(const Credentials& given, std::string& user, std::string& password) {
    const std::string storedPassword = PasswordStoringAllowed() ? StoredPassword() : std::string();
    user = given.user.empty() ? StoredUserName() : given.user;
    if (Trim(user).empty()) {
        std::cerr << "tessaly-cli: no user name: give --user NAME (or log in once)\n";
        return false;
    }
    if (given.passwordStdin) {
        password = ReadPassword("");
    } else if (::isatty(STDIN_FILENO) != 0 && (storedPassword.empty() || !given.user.empty())) {
        // Asked only on a terminal, and then only when no password is stored or --user names
        // someone, so a named user is asked rather than handed the stored password.
        password = ReadPassword("Password for " + user + ": ");
    } else {
        password = storedPassword;
    }
    // Reached by empty standard input, an empty answer at the prompt, or no stored password.
    if (password.empty()) {
        std::cerr << "tessaly-cli: no password: give it on standard input with --password-stdin\n";
        return false;
    }
    return true;
}

}  // namespace tessaly::cli
