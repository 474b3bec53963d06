/*
 * Downloads the files of each message as its group's archive is walked. GroupWork sets up
 * per-group state (failure tallies, the in-use list, a downloader pool sized from the clamped
 * thread count) around the inherited walk, which calls DownloadAttachments for each message. That
 * method fetches the page, picks and filters its file links, and loads the group's name index on
 * first need. It then runs the links as one batch, whose tallies WalkNote and ItemsFailed report.
 */
#include "harvest/workers/AttachThread.h"

#include <algorithm>

#include "harvest/indexes/AttachmentIndex.h"
#include "harvest/items/ADLManager.h"
#include "platform/FileLock.h"
#include "platform/TemporaryFiles.h"
#include "settings/DownloadOptions.h"
#include "status/Outcome.h"
#include "text/TextUtils.h"

namespace tessaly {
namespace {

std::string Num(int n) {
    return std::to_string(n);
}

}  // namespace

void TAttachThread::GroupWork(int index, const std::string& group, int first, int last) {
    inUse_.clear();
    failedFiles_ = 0;
    firstFailedAt_ = 0;
    firstFailure_.clear();
    names_.reset();  // read for the group's spelling on the site, with its first files
    pool_ = std::make_unique<TDownloaderPool>(kThreadCountRange.Clamp(options_.intThreadCount));
    TMessageWalkWorker::GroupWork(index, group, first, last);
    // The pool lives only for the group's walk, so each group gets a fresh pool and a fresh index
    // read.
    pool_.reset();
    names_.reset();
}

std::string TAttachThread::WalkNote() const {
    if (inUse_.empty()) return {};
    // For three held files this gives "3 attachments skipped, in use by another program: <first
    // path>, ...".
    return Num(static_cast<int>(inUse_.size())) +
           (inUse_.size() == 1 ? " attachment" : " attachments") +
           " skipped, in use by another program: " + inUse_.front() +
           (inUse_.size() > 1 ? ", ..." : "");
}

DownloadStatus TAttachThread::DownloadAttachments(int /*row*/, int number,
                                                  TYahooAttachmentDownload& site, TPagePtr& page,
                                                  int& saved) {
    saved = 0;
    if (!site.FetchMessage(number, page)) return dsError;
    if (auto grab = GrabTask(page)) QueueWrite(std::move(grab));

    std::vector<std::string> links = site.MessageFileLinks(*page);
    site.FilterLinksByExtension(links);
    if (links.empty()) return dsCompleted;
    std::vector<std::string> items;
    items.reserve(links.size());
    for (std::size_t k = 0; k < links.size(); ++k)
        items.push_back(MakeAttachmentItem(number, static_cast<int>(k), Trim(links[k])));

    TADLManager::TSettings settings;
    const int scheme = options_.fileNameFormatObj;
    // Formats outside 1 to 4 fall back to 0: a stored 7 gives scheme 0.
    settings.scheme = scheme >= 1 && scheme <= 4 ? scheme : 0;
    settings.maxRunning = options_.intThreadCount;
    settings.delayEnabled = options_.boolEnableDownloadDelay;
    settings.delaySeconds = options_.intDownloadDelay;
    settings.timeOut = options_.intTimeOut;
    // names_ is reset per group, so the index is read once per group, at its first message that
    // still has files after filtering.
    if (!names_) {
        try {
            names_ = std::make_unique<TAttachmentNames>(
                AttachmentIndexPath(inputs_.userName, site.GroupName()), site.AttachmentsFolder());
        } catch (const EFileError& e) {
            site.NoteFailure(std::string("the attachment index could not be read: ") + e.what());
            return dsError;
        }
        // Left by a run that was killed while it wrote (a naming scheme puts a message's files
        // in a folder of their own).
        RemoveStaleTemporariesBelow(site.AttachmentsFolder(), 1);
    }
    TADLManager batch(*pool_, site, items, site.AttachmentsFolder(), *names_, settings);
    // The names are on record before any of their files is written: a file under a name is
    // always one the index knows, whenever the run ends.
    try {
        names_->Save();
    } catch (const EFileError& e) {
        site.NoteFailure(std::string("the attachment index could not be written: ") + e.what());
        return dsError;
    }
    batch.Start();
    const int last = site.LastMessage();
    // The progress line is redrawn after each WaitForChange(500) until the batch reports it has
    // finished.
    while (!batch.Finished()) {
        const TItemManager::TCounts counts = batch.Counts();
        ShowItemLine(Format("Downloading Attachment %d  of %d (Message - %d of %d)",
                            {Num(counts.started), Num(counts.total), Num(number), Num(last)}),
                     number);
        batch.WaitForChange(500);
    }
    batch.Join();
    saved = batch.Counts().ok;
    // Held files build up over the whole group for WalkNote.
    for (auto& path : batch.InUse()) inUse_.push_back(std::move(path));
    const DownloadStatus status = batch.Overall();
    if (status == dsBlocked) {  // the service refuses the group's files: no use going on
        site.NoteFailure(batch.Failure());
        return dsBlocked;
    }
    if (IsFailure(status)) {
        // Only the first failure's reason and message are kept; later failures only add to the
        // count. Failing 2 files in message 12 and then 1 in message 30 shows "3 attachments
        // failed, the first in message 12: ...".
        if (failedFiles_ == 0) {
            firstFailure_ = batch.Failure();
            firstFailedAt_ = number;
        }
        failedFiles_ += batch.FailedCount();
        ItemsFailed(number, Num(failedFiles_) +
                                (failedFiles_ == 1 ? " attachment" : " attachments") +
                                " failed, the first in message " + Num(firstFailedAt_) + ": " +
                                firstFailure_);
    }
    // Other failures do not stop the walk: they are tallied above and the message counts as
    // completed.
    return dsCompleted;
}

}  // namespace tessaly
