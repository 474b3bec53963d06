/*
 * Turns the item strings of one message into jobs, each file's path claimed in item order when the
 * batch is made, and runs them through the TItemManager base on the pool. The base asks SkipItem
 * per item and calls RunItem on a downloader's thread, then ItemEnded, or ItemRaised when the item
 * threw. ItemEnded folds each result into the message's status, first reason, failure count and
 * list of locked files under mutex_, and the accessors read them under the same lock.
 */
#include "harvest/items/ADLManager.h"

#include <algorithm>

#include "harvest/site/YahooAttachmentDownload.h"
#include "settings/DownloadOptions.h"
#include "status/Outcome.h"

namespace tessaly {

TADLManager::TADLManager(TDownloaderPool& pool, const TYahooAttachmentDownload& site,
                         const std::vector<std::string>& items, const std::string& folder,
                         TAttachmentNames& names, const TSettings& settings)
    : TItemManager(pool, static_cast<int>(items.size()), settings.maxRunning),
      timeOut_(settings.timeOut) {
    if (settings.delayEnabled)
        pauseAfterStartMs_ = kDownloadDelayRange.Clamp(settings.delaySeconds) * 1000;
    jobs_.reserve(items.size());
    for (const auto& text : items) {
        TJob job;
        job.item = ParseAttachmentItem(text);
        // A skipped job gets no path or referrer, so it claims no name.
        job.skip = TYahooBase::IsBlockedFileType(text);
        if (!job.skip) {
            // Claiming in item order lets the earlier attachment keep a contested path while later
            // ones get the "_" + index variant.
            job.path = names.Claim(AttachmentPath(folder, settings.scheme, job.item.url,
                                                  job.item.message, job.item.index),
                                   job.item);
            job.referrer = site.MessageURL(job.item.message);
        }
        jobs_.push_back(std::move(job));
    }
}

TADLManager::~TADLManager() {
    // The items use this object's jobs: the batch ends before they go. One that is over leaves
    // the pool as it was, for the group's next message.
    if (!Finished()) Stop();
    Join();
}

bool TADLManager::SkipItem(int index) {
    return jobs_.at(Slot(index)).skip;
}

DownloadStatus TADLManager::RunItem(int index, THttpClient& client) {
    TJob& job = jobs_.at(Slot(index));
    // The item is made fresh for each run; its reason is copied into the job for ItemEnded to
    // read.
    TADLItem item(job.item.url, job.path, job.referrer, timeOut_);
    const DownloadStatus status = item.Run(client);
    job.failure = item.Failure();
    return status;
}

void TADLManager::ItemEnded(int index, DownloadStatus status) {
    const TJob& job = jobs_.at(Slot(index));
    std::lock_guard lock(mutex_);
    if (status == dsSkipped) {
        // A locked file leaves a reason while a cancelled run leaves none, so only held files are
        // listed.
        if (!job.failure.empty()) inUse_.push_back(job.path);  // (not a cancelled one)
        return;
    }
    if (!IsFailure(status)) return;
    const std::string why = !job.failure.empty()
                                ? job.failure
                                : "attachment " + std::to_string(job.item.index) + " of message " +
                                      std::to_string(job.item.message) + " failed (" +
                                      job.item.url + ")";
    ++failed_;
    // A refused file decides the message's status; the first failure of that kind tells why.
    if (status == dsBlocked) {
        if (overall_ != dsBlocked) failure_ = why;
        overall_ = dsBlocked;
    } else if (overall_ != dsBlocked) {
        if (!IsFailure(overall_)) failure_ = why;
        overall_ = status;
    }
}

void TADLManager::ItemRaised(int index, const std::string& why) {
    TJob& job = jobs_.at(Slot(index));
    // Kept in the job, where ItemEnded reads it instead of its generic text.
    job.failure = "attachment " + std::to_string(job.item.index) + " of message " +
                  std::to_string(job.item.message) + " failed (" + job.item.url + "): " + why;
}

DownloadStatus TADLManager::Overall() const {
    std::lock_guard lock(mutex_);
    return overall_;
}

std::string TADLManager::Failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

int TADLManager::FailedCount() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

std::vector<std::string> TADLManager::InUse() const {
    std::lock_guard lock(mutex_);
    return inUse_;
}

}  // namespace tessaly
