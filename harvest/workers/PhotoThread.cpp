/*
 * Runs the Photos worker's work for one group. GroupWork opens the group through TYahooPhotos,
 * sets up the Photos folder and index, loads the photos the index already holds when asked, and
 * lends a downloader pool to WalkPages. WalkPages loops: it sorts a page's links into photos and
 * further pages, downloads that page's photos with DownloadBatch, then opens the next queued list
 * page, until the site reports the queue done or a stop request comes. All counts and failure
 * texts gather in one TGroupWalk, which GroupWork turns into the row's final status and reason
 * after the site and pool are gone.
 */
#include "harvest/workers/PhotoThread.h"

#include <algorithm>

#include "files/SafeNames.h"
#include "harvest/indexes/FilesIndex.h"
#include "harvest/items/ItemDownloads.h"
#include "harvest/items/PDLManager.h"
#include "harvest/site/YahooAttachmentDownload.h"
#include "harvest/site/YahooPhotos.h"
#include "harvest/workers/Sounds.h"
#include "registry/ProgramRegistry.h"
#include "settings/DownloadOptions.h"
#include "status/Outcome.h"
#include "text/TextUtils.h"

namespace tessaly {
namespace {

std::string Num(int n) {
    return std::to_string(n);
}

// Only non-empty parts are joined, with "; " between them, so {"", "a", "", "b"} gives "a; b" and
// a list of only empty parts gives "".
std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (!part.empty()) out += (out.empty() ? "" : "; ") + part;
    }
    return out;
}

}  // namespace

TPhotoThread::~TPhotoThread() {
    Wait();
}

std::string TPhotoThread::ClosingGroupLine(int /*groups*/) const {
    return "Finished with all groups";
}

// Dirs Found is the number of distinct album paths met so far, so progress rows show the count
// growing as pages are read.
void TPhotoThread::Report(const TGroupWalk& walk, DownloadStatus status, std::string reason) {
    ReportFileGroup(walk.row, static_cast<int>(walk.albums.size()), status, walk.downloaded,
                    walk.found, std::move(reason));
}

// An index that could not be read does not end the group here: its entries are still used, and the
// failure text later turns a finished walk into Error.
void TPhotoThread::ReadKnownPhotos(TGroupWalk& walk) {
    const TFilesIndex index(walk.indexPath);
    if (!index.Failure().empty())
        walk.failures.push_back("the Photos index could not be read: " + index.Failure());
    for (const auto& [section, key] : index.Entries())
        walk.known.insert(TYahooPhotos::KnownPhotoKey(section, key));
}

// The status starts Completed and only the walk's outcome changes it. The inner block ends the
// site and the pool before the row is reported, and walk.site is cleared first so no pointer to
// the gone site is left in the walk.
void TPhotoThread::GroupWork(int index, const std::string& group, int /*first*/, int /*last*/) {
    const std::string name = Trim(group);
    TGroupWalk walk;
    walk.row = index;
    DownloadStatus status = dsCompleted;
    std::string reason;
    {
        TYahooPhotos site(*this, name, inputs_.userName, inputs_.password, options_,
                          inputs_.debugPages);
        walk.site = &site;
        ResetItemBar();
        ShowItemLine(Format("Getting Information about Group - %s", {name}), 0);
        std::vector<std::string> links;
        if (!EnterGroup(site, reason)) {
            status = dsError;
        } else {
            // The photos host and its prefix are known after InitPhotos, however it ended; the
            // top list tells whether the Photos pages can be had.
            (void)site.InitPhotos();
            if (!site.FirstPage(links)) {
                status = dsError;
                reason = site.LastFailure();
            } else {
                walk.photosFolder = SectionFolder(options_.strSaveDir, TSection::Photos,
                                                  SafeSegment(site.GroupName()), ReadOldFormat());
                walk.indexPath =
                    TFilesIndex::PathFor(TSection::Photos, inputs_.userName, site.GroupName());
                TFilesIndex::RemoveKilledWrites(walk.indexPath);
                if (options_.boolIgnoreDuplicated) ReadKnownPhotos(walk);
                // One photo at a time unless the run asks for more; the downloaders have
                // ended when the pool goes.
                TDownloaderPool pool(kThreadCountRange.Clamp(inputs_.photoItems));
                walk.pool = &pool;
                status = WalkPages(walk, std::move(links));
                walk.pool = nullptr;
            }
        }
        walk.site = nullptr;
    }
    // A stop request outweighs any other ending, an Error included, and drops its reason, so a
    // stopped group always reads Skipped with an empty reason.
    if (status == dsSkipped || Stopping()) {
        status = dsSkipped;
        reason.clear();
    } else if (status != dsError) {
        // For a walk that did not fail outright, the gathered failures decide: 3 failures among 40
        // queued photos gives "3 of 40 photos could not be downloaded: " plus the first failure.
        // Locked photos only add to the reason and never by themselves make the group Error.
        std::vector<std::string> failures = walk.failures;
        if (walk.failedPhotos > 0) {
            failures.push_back(Num(walk.failedPhotos) + " of " + Num(walk.found) +
                               " photos could not be downloaded: " + walk.firstFailedPhoto);
        }
        status = failures.empty() ? dsCompleted : dsError;
        reason = Join(failures);
        if (walk.lockedPhotos > 0) {
            reason = Join(
                {reason, Num(walk.lockedPhotos) +
                             " photos skipped, held open by another program: " + walk.firstLocked});
        }
    }
    // A group where the walk met no photo at all has no Photos to speak of; a failed or
    // stopped walk keeps saying so.
    if (status == dsCompleted && walk.found == 0 && walk.downloaded == 0 && walk.passedOver == 0)
        status = dsNotAvailable;
    // Cleared only after the status above has read Stopping(), so a stop aimed at this group has
    // already turned it Skipped.
    ClearStopCurrent();
    if (IsFailure(status)) PlayErrorSound(options_);
    ShowItemLine(Format("Finished with all Photos in %s", {name}), 0);
    Report(walk, status, reason);
}

// The top list's links come in as `links` under the album "/". Each round hands page index `page`
// and the shared pageQueue to OpenPage; only a dsCompleted from OpenPage or a stop ends the loop,
// while a dsError is recorded and the loop goes on to the next index.
DownloadStatus TPhotoThread::WalkPages(TGroupWalk& walk, std::vector<std::string> links) {
    std::vector<std::string> pageQueue;
    std::string referrer = walk.site->PhotosListURL();
    std::string album = "/";
    for (std::size_t page = 0;; ++page) {
        if (Stopping()) return dsSkipped;
        Report(walk, dsProgress);
        // A linear search keeps albums free of repeats, so a later page of the same album does not
        // raise Dirs Found.
        if (std::find(walk.albums.begin(), walk.albums.end(), album) == walk.albums.end())
            walk.albums.push_back(album);
        ShowItemLine(Format("Getting File List From  - %s", {album}), 0);
        std::vector<std::string> photos;
        // ClassifyLinks splits the links into photos to fetch and list pages added to pageQueue;
        // its return, the photos the known set holds, adds to passedOver.
        walk.passedOver += walk.site->ClassifyLinks(links, walk.known, photos, pageQueue);
        // A page without photos starts no batch; a batch ended by a stop ends the walk Skipped at
        // once.
        if (!photos.empty() && !DownloadBatch(walk, referrer, album, std::move(photos)))
            return dsSkipped;
        if (Stopping()) return dsSkipped;
        ShowItemLine(Format("Trying to Download Dir - %s", {album}), 0);
        Report(walk, dsProgress);
        const DownloadStatus status = walk.site->OpenPage(page, referrer, pageQueue, links);
        // The next round's album name is taken from queue entry `page` when there is one;
        // otherwise the previous name stays.
        if (page < pageQueue.size()) album = walk.site->AlbumPathOf(pageQueue[page]);
        if (status == dsCompleted) return dsCompleted;
        if (status == dsError) {
            if (Stopping()) return dsSkipped;  // stopped while the page was throttled
            // The group ends "Error" with the reason; the pages already queued are still read.
            walk.failures.push_back(walk.site->LastFailure());
        }
    }
}

// found grows before anything downloads, so photos of a stopped batch still count as found. The
// loop polls every 500 ms and redraws the item line only when the started count changes; the bar
// shows started minus one, never below 0, so the first of 10 started shows 0.
bool TPhotoThread::DownloadBatch(TGroupWalk& walk, const std::string& referrer,
                                 const std::string& album, std::vector<std::string> photos) {
    const int total = static_cast<int>(photos.size());
    TPDLManager::TBatch batch;
    batch.urls = std::move(photos);
    batch.referrer = referrer;
    batch.photosFolder = walk.photosFolder;
    batch.indexPath = walk.indexPath;
    batch.timeOut = options_.intTimeOut;
    // The same clamp as the pool's size, so a batch asks for no more transfers at once than the
    // pool was made for.
    batch.maxRunning = kThreadCountRange.Clamp(inputs_.photoItems);
    walk.found += total;
    TPDLManager manager(*walk.pool, std::move(batch));
    manager.Start();
    ResetItemBar();
    SetItemBarRange(0, total);
    bool stopped = false;
    int lastShown = -1;
    while (!manager.Finished()) {
        if (Stopping()) {
            // Nothing new starts and the running transfer ends now; its file stays as it was.
            manager.Stop();
            stopped = true;
            break;
        }
        const TItemManager::TCounts counts = manager.Counts();
        if (counts.started != lastShown) {
            lastShown = counts.started;
            ShowItemLine(Format("Downloading Files  %d of %d  From  - %s",
                                {Num(counts.started), Num(total), album}),
                         std::max(0, counts.started - 1));
        }
        manager.WaitForChange(500);
    }
    // Joined after a stop too, so a stopped batch's saved, failed and locked counts are still
    // added to the walk.
    manager.Join();
    const TPDLManager::TOutcome outcome = manager.Outcome();
    walk.downloaded += outcome.saved;
    walk.failedPhotos += outcome.failed;
    // Only the first failure and the first locked photo met across all batches are kept for the
    // reason text.
    if (walk.firstFailedPhoto.empty()) walk.firstFailedPhoto = outcome.firstFailure;
    walk.lockedPhotos += static_cast<int>(outcome.locked.size());
    if (walk.firstLocked.empty() && !outcome.locked.empty()) walk.firstLocked = outcome.locked[0];
    if (!outcome.indexFailure.empty()) walk.failures.push_back(outcome.indexFailure);
    return !stopped;
}

}  // namespace tessaly
