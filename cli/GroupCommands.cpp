/*
 * Implements the login and groups commands of the command line. login resolves the credentials,
 * builds a page browser, a terminal UI and a member session over them, runs the login, hands only
 * the not yet cached group names to CacheNewGroups and prints every name the login returned.
 * groups reads only the cache, with no session or network, and prints each group's marks and last
 * position. Both return the constants of ExitCodes.
 */
#include "cli/GroupCommands.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "browser/PageBrowser.h"
#include "cli/ExitCodes.h"
#include "cli/RunOutcome.h"
#include "cli/TerminalUi.h"
#include "registry/GroupCache.h"
#include "registry/ProgramRegistry.h"
#include "session/MemberSession.h"
#include "settings/DownloadOptions.h"
#include "text/TextUtils.h"

namespace tessaly::cli {

int RunLogin(TYahooDownloadOptions& options, const Credentials& creds, bool useCache) {
    std::string user, password;
    // Credentials that cannot be resolved are a usage error, before any browser or session exists.
    if (!ResolveCredentials(creds, user, password)) return kExitUsage;
    TPageBrowser browser(nullptr, SilenceLimit(creds, options));
    TTerminalUi ui(user, password, useCache, true);
    TMemberSession session(options, browser, ui);
    session.LoadStoredLogin();
    const TLoginResult result = session.RunLoginCommand();
    if (!result.attempted) return kExitUsage;
    // ReportLoginFailure tells an insecure connection, an unreachable service and a refused login
    // apart.
    if (!result.loggedIn) return ReportLoginFailure(session);
    // Store the groups as a login does, keeping the marks of groups already known.
    const std::vector<std::string> known = LoadCachedGroupNames(session.UserName());
    std::vector<std::string> fresh;
    // A name that SameText matches against any known name is left out. For example, known {a, b}
    // and result {b, c} give fresh {c}.
    for (const auto& name : result.names) {
        const bool have = std::any_of(known.begin(), known.end(),
                                      [&](const std::string& k) { return SameText(k, name); });
        if (!have) fresh.push_back(name);
    }
    CacheNewGroups(session.UserName(), fresh);
    std::cout << "Logged in as " << session.UserName() << "; " << result.names.size()
              << " groups:\n";
    for (const auto& name : result.names) std::cout << "  " << name << "\n";
    return kExitOk;
}

int RunGroups(const std::string& userGiven) {
    // With no --user and no stored login the user stays empty and the command stops.
    const std::string user = userGiven.empty() ? StoredUserName() : userGiven;
    if (user.empty()) {
        std::cerr << "tessaly-cli: nobody has logged in yet: run tessaly-cli login first\n";
        return kExitUsage;
    }
    const auto names = LoadCachedGroupNames(user);
    std::cout << "Groups of " << user << " (" << names.size() << "):\n";
    for (const auto& name : names) {
        const TGroupMarks marks = CachedGroupMarks(user, name);
        const auto position = GetLastPosition(user, name);
        std::cout << "  [" << (marks.checked ? 'x' : ' ') << "] " << (marks.favourite ? "* " : "  ")
                  << name;
        // A position of zero or less means no stored position, and no note is printed.
        if (position > 0) std::cout << "  (last message " << position << ")";
        std::cout << "\n";
    }
    return kExitOk;
}

}  // namespace tessaly::cli
