#pragma once
// How a command that signs in ends: the words on standard error and the exit status, both from
// the run's outcome.

#include <string_view>

#include "status/Outcome.h"

namespace tessaly {
class TMemberSession;
}

namespace tessaly::cli {

// Tells the user how the run ended (nothing when it went well) and gives its exit status.
[[nodiscard]] int ReportOutcome(TOutcome outcome, std::string_view detail = {});

// The outcome of a login that failed: no trusted secure connection, the service out of reach,
// or the login refused.
[[nodiscard]] int ReportLoginFailure(TMemberSession& session);

// Whether the login failed because the service could not be reached (rather than refused).
[[nodiscard]] bool ServiceUnreachable(TMemberSession& session);

}  // namespace tessaly::cli
