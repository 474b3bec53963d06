#include "cli/RunOutcome.h"

#include <iostream>
#include <string>

#include "browser/PageBrowser.h"
#include "session/MemberSession.h"

namespace tessaly::cli {

int ReportOutcome(TOutcome outcome, std::string_view detail) {
    if (outcome != TOutcome::Ok)
        std::cerr << "tessaly-cli: " << OutcomeText(outcome) << detail << "\n";
    return ExitCodeOf(outcome);
}

bool ServiceUnreachable(TMemberSession& session) {
    return session.Browser().NavigationFailed();  // the last page never came from the service
}

int ReportLoginFailure(TMemberSession& session) {
    // No trusted secure connection: the login went no further, and says why.
    if (!session.InsecureLoginFailure().empty())
        return ReportOutcome(TOutcome::Unreachable, ": " + session.InsecureLoginFailure());
    if (ServiceUnreachable(session))
        return ReportOutcome(TOutcome::Unreachable, " (check the network or the proxy setting)");
    return ReportOutcome(TOutcome::LoginRefused);
}

}  // namespace tessaly::cli
