/*
 * Builds the download worker for one section of a run. Each of the four sections gets its own
 * worker class, all built from the same session, options, reporter, stop requests, user-interface
 * thread and moved inputs, and the caller owns the result.
 */
#include "harvest/SectionWorkers.h"

#include "harvest/AttachThread.h"
#include "harvest/FileThread.h"
#include "harvest/PhotoThread.h"
#include "harvest/TextThread.h"

namespace tessaly {

std::unique_ptr<TDownloadWorker> MakeSectionWorker(TSection section, TMemberSession& session,
                                                   TYahooDownloadOptions& options,
                                                   IProgressReporter& reporter,
                                                   TStopRequests& stops, TUiThread& ui,
                                                   TWorkerInputs inputs) {
    switch (section) {
        case TSection::Messages:
            return std::make_unique<TTextThread>(session, options, reporter, stops, ui,
                                                 std::move(inputs));
        case TSection::Files:
            return std::make_unique<TFileThread>(session, options, reporter, stops, ui,
                                                 std::move(inputs));
        case TSection::Attachments:
            return std::make_unique<TAttachThread>(session, options, reporter, stops, ui,
                                                   std::move(inputs));
        case TSection::Photos:
            return std::make_unique<TPhotoThread>(session, options, reporter, stops, ui,
                                                  std::move(inputs));
    }
    // Reached only for a section value outside the four handled above; the caller then gets no
    // worker.
    return nullptr;
}

}  // namespace tessaly
