/*
 * Runs one batch of file addresses on the manager's transfer loop. PrepareItem builds a TFDLItem
 * and hands its download to the loop, FinishItem judges the finished transfer, and ItemEnded folds
 * each end into the batch outcome. results_ holds each file's result by index, texts_ holds its
 * reason and path only while it is in flight, and BatchEnded writes the saved indices in done_ to
 * the Files index.
 */
#include "harvest/items/FDLManager.h"

#include "harvest/indexes/FilesIndex.h"

namespace tessaly {

TFDLManager::TFDLManager(TDownloaderPool& pool, int maxRunning, TBatch batch)
    : TItemManager(pool, static_cast<int>(batch.urls.size()), maxRunning),
      batch_(std::move(batch)),
      results_(batch_.urls.size(), TFDLItem::TResult::Cancelled),
      running_(batch_.urls.size()) {
    // A file is one download: the folder's files run side by side on this manager's thread.
    RunOnTransferLoop();
}

TFDLManager::~TFDLManager() {
    // The items use this object's state: they end before it goes.
    if (!Finished()) Stop();
    Join();
}

namespace {

// Locked, Cancelled and Throttled all end as skipped, so only Failed adds to the failure count; a
// value outside the listed ones falls through to dsError.
DownloadStatus StatusOf(TFDLItem::TResult result) {
    switch (result) {
        case TFDLItem::TResult::Saved:
            return dsOk;
        case TFDLItem::TResult::Failed:
            return dsError;
        case TFDLItem::TResult::Locked:
        case TFDLItem::TResult::Cancelled:
        case TFDLItem::TResult::Throttled:
            return dsSkipped;
    }
    return dsError;
}

}  // namespace

void TFDLManager::SetWhy(std::size_t i, std::string why) {
    const std::lock_guard lock(textsMutex_);
    texts_[i].why = std::move(why);
}

void TFDLManager::SetPath(std::size_t i, std::string path) {
    const std::lock_guard lock(textsMutex_);
    texts_[i].path = std::move(path);
}

DownloadStatus TFDLManager::RunItem(int index, THttpClient& client) {
    const auto i = static_cast<std::size_t>(index);
    TFDLItem item(batch_.urls[i], batch_.folderPath, batch_.filesFolder, batch_.referrer,
                  batch_.timeOut);
    results_[i] = item.Run(client);
    SetWhy(i, item.Why());
    SetPath(i, item.Path());
    return StatusOf(results_[i]);
}

std::optional<TItemManager::TDownload> TFDLManager::PrepareItem(int index, DownloadStatus& status) {
    const auto i = static_cast<std::size_t>(index);
    auto item = std::make_unique<TFDLItem>(batch_.urls[i], batch_.folderPath, batch_.filesFolder,
                                           batch_.referrer, batch_.timeOut);
    // The path is stored before Prepare so that a file which ends here as Locked still names its
    // path in the outcome's locked list.
    SetPath(i, item->Path());
    if (const auto ready = item->Prepare(); ready != TFDLItem::TResult::Saved) {
        results_[i] = ready;
        SetWhy(i, item->Why());
        status = StatusOf(ready);
        return std::nullopt;
    }
    TDownload download{item->Url(), item->Path(), item->Referrer(), item->TimeOut(), item->Check()};
    running_[i] = std::move(item);
    return download;
}

DownloadStatus TFDLManager::FinishItem(int index, THttpClient& client, bool ok,
                                       const std::exception_ptr& error) {
    const auto i = static_cast<std::size_t>(index);
    TFDLItem& item = *running_[i];
    // Set before Finish so that a Finish which throws leaves the file Failed.
    results_[i] = TFDLItem::TResult::Failed;
    const TFDLItem::TResult result = item.Finish(client, ok, error);
    if (result == TFDLItem::TResult::Throttled) {
        // Not over: the same download again once the service has had its rest.
        results_[i] = TFDLItem::TResult::Cancelled;
        // ThrottleWait is multiplied by 1000 into designed milliseconds, so 30 becomes 30000; the
        // dsProgress returned is not used because a retry is pending.
        RunAgainAfter(item.ThrottleWait() * 1000);
        return dsProgress;
    }
    results_[i] = result;
    SetWhy(i, item.Why());
    running_[i].reset();
    return StatusOf(result);
}

void TFDLManager::ItemEnded(int index, DownloadStatus status) {
    const auto i = static_cast<std::size_t>(index);
    TTexts texts;
    {
        const std::lock_guard lock(textsMutex_);
        if (const auto at = texts_.find(i); at != texts_.end()) {
            texts = std::move(at->second);
            texts_.erase(at);
        }
    }
    // Count is true only for dsOk; Locked is read from results_ because a skipped status alone
    // does not say why the file was left.
    if (outcome_.Count(status, results_[i] == TFDLItem::TResult::Locked, texts.why, texts.path))
        done_.push_back(i);
}

void TFDLManager::ItemRaised(int index, const std::string& why) {
    const auto i = static_cast<std::size_t>(index);
    results_[i] = TFDLItem::TResult::Failed;
    // The address is appended, so a reason "disk full" becomes "disk full (" plus the URL plus
    // ")".
    SetWhy(i, why + " (" + batch_.urls[i] + ")");
}

void TFDLManager::BatchEnded() {
    // Every item has ended: the done list no longer changes.
    outcome_.indexFailure =
        TFilesIndex::Record(batch_.indexPath, batch_.folderPath, batch_.urls, done_);
}

TFDLManager::TOutcome TFDLManager::Outcome() const {
    return outcome_;
}

}  // namespace tessaly
