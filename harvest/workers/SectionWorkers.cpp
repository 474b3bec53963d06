/*
 * Picks the worker type for a section and builds it unstarted. Messages get TTextThread, Files get
 * TFileThread, Attachments get TAttachThread and Photos get TPhotoThread. Each worker is given the
 * same session, options, reporter, stop requests and UI thread, and the inputs are moved into it.
 */
#include "harvest/workers/SectionWorkers.h"

#include "harvest/workers/AttachThread.h"
#include "harvest/workers/FileThread.h"
#include "harvest/workers/PhotoThread.h"
#include "harvest/workers/TextThread.h"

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
    // Reached only by a section value outside the four cases. The caller then gets nullptr and
    // must check for it.
    return nullptr;
}

}  // namespace tessaly
