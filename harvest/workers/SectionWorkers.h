#pragma once
// The worker each section runs, for the front ends.

#include <memory>

#include "harvest/workers/DownloadWorker.h"
#include "settings/DownloadSections.h"

namespace tessaly {

// The section's worker for a run, created and not started.
[[nodiscard]] std::unique_ptr<TDownloadWorker> MakeSectionWorker(
    TSection section, TMemberSession& session, TYahooDownloadOptions& options,
    IProgressReporter& reporter, TStopRequests& stops, TUiThread& ui, TWorkerInputs inputs);

}  // namespace tessaly
