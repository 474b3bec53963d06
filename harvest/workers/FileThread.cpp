/*
 * Runs the Files section one group at a time. GroupWork enters the group and sets up the save
 * folder, the optional index of earlier downloads and a downloader pool; WalkFolder then lists
 * each folder page and hands its files to DownloadBatch before going into the subfolders. Counts
 * and first failures build up in one TGroupWalk, which Report turns into the group's row before
 * and after each listing and once at the end. Stop requests are checked between folders and while
 * a batch runs; a stop turns the group's status into dsSkipped and drops its reason.
 */
#include "harvest/workers/FileThread.h"

#include <algorithm>

#include "files/SafeNames.h"
#include "harvest/indexes/FilesIndex.h"
#include "harvest/items/FDLManager.h"
#include "harvest/items/ItemDownloads.h"
#include "harvest/site/YahooAttachmentDownload.h"
#include "harvest/site/YahooFiles.h"
#include "harvest/workers/Sounds.h"
#include "registry/ProgramRegistry.h"
#include "settings/DownloadOptions.h"
#include "status/Outcome.h"
#include "text/TextUtils.h"
#include "text/UrlUtils.h"

namespace tessaly {
namespace {

std::string Num(int n) {
    return std::to_string(n);
}

// An empty part adds no separator while nothing has been joined yet: Join({"", "x"}) gives "x",
// which is why the locked-files note below reads cleanly after a group with no failures.
std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : "; ") + part;
    return out;
}

}  // namespace

// Joins the run here, in the derived destructor, so the thread no longer calls this class's
// overrides once its part of the object is torn down.
TFileThread::~TFileThread() {
    Wait();
}

std::string TFileThread::ClosingGroupLine(int /*groups*/) const {
    return "Finished with all groups";
}

void TFileThread::Report(const TGroupWalk& walk, DownloadStatus status, std::string reason) {
    ReportFileGroup(walk.row, walk.folders, status, walk.downloaded, walk.found, std::move(reason));
}

// The chosen first and last numbers are ignored: the Files walk always covers the whole tree from
// "/".
void TFileThread::GroupWork(int index, const std::string& group, int /*first*/, int /*last*/) {
    const std::string name = Trim(group);
    TGroupWalk walk;
    walk.row = index;
    DownloadStatus status = dsCompleted;
    std::string reason;
    {
        TYahooFiles site(*this, name, inputs_.userName, inputs_.password, options_,
                         inputs_.debugPages);
        walk.site = &site;
        ResetItemBar();
        ShowItemLine(Format("Getting Information about Group - %s", {name}), 0);
        if (!EnterGroup(site, reason)) {
            status = dsError;
        } else {
            // Learns the country prefix and the service's spelling of the group name; the walk
            // itself tells whether the Files pages can be had.
            (void)site.OpenGroup();
            // Uses the group name as the service spells it after OpenGroup, for both the folder
            // and the index path.
            walk.filesFolder = SectionFolder(options_.strSaveDir, TSection::Files,
                                             SafeSegment(site.GroupName()), ReadOldFormat());
            walk.indexPath = TFilesIndex::PathFor(inputs_.userName, site.GroupName());
            // Runs whether or not duplicates are ignored, and before the index is read.
            TFilesIndex::RemoveKilledWrites(walk.indexPath);
            if (options_.boolIgnoreDuplicated) {
                walk.index = std::make_unique<TFilesIndex>(walk.indexPath);
                // An unreadable index does not stop the walk; it only becomes one of the reasons
                // that end the group "Error".
                if (!walk.index->Failure().empty())
                    walk.failures.push_back("the Files index could not be read: " +
                                            walk.index->Failure());
            }
            // Every downloader of the group has ended when the pool goes, before the row is
            // final.
            TDownloaderPool pool(options_.intThreadCount);
            walk.pool = &pool;
            ShowItemLine(Format("Trying to Download Dir - %s", {"/"}), 0);
            status = WalkFolder(walk, "/");
            walk.pool = nullptr;
        }
        walk.site = nullptr;
    }
    // A stop overrides any failure found so far, and an error from EnterGroup keeps its reason
    // unchanged.
    if (status == dsSkipped || StopCurrent() || StopAll()) {
        status = dsSkipped;
        reason.clear();
    } else if (status != dsError) {
        // Example: 2 of 10 handed-over files failed, so the reason reads "2 of 10 files could not
        // be downloaded: " plus why the first one failed, and the group ends dsError.
        std::vector<std::string> failures = walk.failures;
        if (walk.failedFiles > 0) {
            failures.push_back(Num(walk.failedFiles) + " of " + Num(walk.attempted) +
                               " files could not be downloaded: " + walk.firstFailedFile);
        }
        status = failures.empty() ? dsCompleted : dsError;
        reason = Join(failures);
        // Locked files never change the status: a group whose only trouble is locked files ends
        // dsCompleted with this note as its reason.
        if (walk.lockedFiles > 0) {
            reason = Join(
                {reason, Num(walk.lockedFiles) +
                             " files skipped, held open by another program: " + walk.firstLocked});
        }
    }
    // Cleared after the status is settled, so a stop of this group does not carry over into the
    // next one.
    ClearStopCurrent();
    if (IsFailure(status)) PlayErrorSound(options_);
    ShowItemLine(Format("Finished with all Files in %s", {group}), 0);
    Report(walk, status, reason);
}

DownloadStatus TFileThread::WalkFolder(TGroupWalk& walk, const std::string& folderPath) {
    if (folderPath.empty()) return dsCompleted;
    Report(walk, dsProgress);
    std::vector<std::string> folders, files;
    // A folder that cannot be listed is recorded and reported as dsCompleted, so the caller goes
    // on with its siblings.
    if (!walk.site->ListFolder(folderPath, folders, files)) {
        if (Stopping()) return dsSkipped;  // stopped while the page was throttled
        // The group ends "Error" with the reason; the walk goes on with the folder's siblings.
        walk.failures.push_back(walk.site->LastFailure());
        return dsCompleted;
    }
    walk.site->FilterLinksByExtension(files);
    ++walk.folders;
    Report(walk, dsProgress);
    // Counted after the extension filter but before DownloadBatch drops indexed files, so found
    // includes files from earlier runs and attempted does not.
    const std::size_t found = files.size();
    const bool whole = DownloadBatch(walk, folderPath, std::move(files));
    walk.found += static_cast<int>(found);
    // A stopped batch ends the walk without entering this folder's subfolders.
    if (!whole || Stopping()) return dsSkipped;
    for (const auto& url : folders) {
        if (Stopping()) return dsSkipped;
        const std::string path = walk.site->FolderPathFromURL(url);
        ResetItemBar();
        ShowItemLine(Format("Trying to Download Directory - %s", {UrlDecode(path)}), 0);
        // dsSkipped climbs through every level of the recursion, so one stop ends the whole walk.
        if (WalkFolder(walk, path) == dsSkipped || Stopping()) return dsSkipped;
    }
    return dsCompleted;
}

bool TFileThread::DownloadBatch(TGroupWalk& walk, const std::string& folderPath,
                                std::vector<std::string> files) {
    // Files the index holds for this folder were downloaded by an earlier run.
    if (walk.index) {
        std::erase_if(files,
                      [&](const std::string& url) { return walk.index->Has(folderPath, url); });
    }
    // Example: 8 files are listed and 3 are in the index, so attempted grows by 5.
    walk.attempted += static_cast<int>(files.size());
    TFDLManager::TBatch batch;
    batch.urls = std::move(files);
    batch.folderPath = folderPath;
    batch.filesFolder = walk.filesFolder;
    batch.referrer = walk.site->FilesURL(folderPath);
    batch.indexPath = walk.indexPath;
    batch.timeOut = options_.intTimeOut;
    const int total = static_cast<int>(batch.urls.size());
    TFDLManager manager(*walk.pool, options_.intThreadCount, std::move(batch));
    manager.Start();
    ResetItemBar();
    SetItemBarRange(0, total);
    const std::string shown = UrlDecode(folderPath);
    bool stopped = false;
    int lastShown = -1;
    // Polls the manager, waiting up to 500 between checks through WaitForChange, until every
    // transfer has ended or a stop is seen.
    while (!manager.Finished()) {
        if (Stopping()) {
            // Nothing new starts and the running transfers end now; their files stay as they
            // were.
            manager.Stop();
            stopped = true;
            break;
        }
        const TItemManager::TCounts counts = manager.Counts();
        // The line is redrawn only when another file has started. The bar shows the files before
        // the current one, so the 3rd of 8 sets it to 2, and 0 started still gives 0.
        if (counts.started != lastShown) {
            lastShown = counts.started;
            ShowItemLine(Format("Downloading File %d of %d From - %s",
                                {Num(counts.started), Num(counts.total), shown}),
                         std::max(0, counts.started - 1));
        }
        manager.WaitForChange(500);
    }
    // Runs after either way out of the loop, so the outcome's counts are final even after Stop.
    manager.Join();
    const TFDLManager::TOutcome outcome = manager.Outcome();
    walk.downloaded += outcome.saved;
    walk.failedFiles += outcome.failed;
    // Only the first failure of the whole group is kept, across every folder.
    if (walk.firstFailedFile.empty()) walk.firstFailedFile = outcome.firstFailure;
    walk.lockedFiles += static_cast<int>(outcome.locked.size());
    if (walk.firstLocked.empty() && !outcome.locked.empty()) walk.firstLocked = outcome.locked[0];
    if (!outcome.indexFailure.empty()) walk.failures.push_back(outcome.indexFailure);
    ShowItemLine(Format("Completed Downloads from  - %s - Trying Next Dir.", {shown}), 0);
    return !stopped;
}

}  // namespace tessaly
