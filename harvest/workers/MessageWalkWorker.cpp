#include "harvest/workers/MessageWalkWorker.h"

#include <exception>

#include "harvest/workers/Sounds.h"
#include "platform/RegistryStore.h"
#include "platform/TemporaryFiles.h"
#include "registry/GroupCache.h"
#include "registry/RegistryLayout.h"
#include "settings/DownloadOptions.h"
#include "status/Outcome.h"
#include "text/TextUtils.h"

namespace tessaly {
namespace {

std::string Num(int n) {
    return std::to_string(n);
}

}  // namespace

std::string TMessageWalkWorker::ClosingGroupLine(int groups) const {
    return Format("Completed Downloading %d Groups", {Num(groups)});
}

std::function<void()> TMessageWalkWorker::GrabTask(const TPagePtr& page) {
    const bool names = options_.boolGrabOtherGroups;
    if (!names && !options_.boolGrabOtherURLs) return {};
    std::shared_ptr<const std::vector<std::string>> ignored;
    if (options_.boolGrabOtherURLs)
        ignored = std::make_shared<std::vector<std::string>>(options_.IgnoreEmbbededSites);
    // Read on the writer, away from the walk; the page's links were read once, for the walk.
    return [this, names, ignored, page] {
        std::vector<std::pair<const char*, std::string>> fresh;
        if (names) {
            for (auto& name : TYahooAttachmentDownload::GetValidYahooGroupNamesFrom(page->Source()))
                if (NewGrab(reg::kGrabbedGroups, name))
                    fresh.emplace_back(reg::kGrabbedGroups, std::move(name));
        }
        if (ignored) {
            std::vector<std::string> links;
            TYahooAttachmentDownload::OtherLinksOf(page->Links(), *ignored, links);
            for (auto& link : links)
                if (NewGrab(reg::kGrabbedURLs, link))
                    fresh.emplace_back(reg::kGrabbedURLs, std::move(link));
        }
        // Kept until the next stored position, which they join in one transaction.
        for (auto& grab : fresh) pendingGrabs_.push_back(std::move(grab));
    };
}

void TMessageWalkWorker::WriteGrabsWith(const std::function<void()>& write) {
    if (pendingGrabs_.empty()) {
        if (write) write();
        return;
    }
    // The grabs of the messages up to the position, and the position: one flush to the disk.
    TRegistryStore& store = ThreadRegistry();
    TRegistryStore::TWriteBatch batch(store);
    for (const auto& [key, entry] : pendingGrabs_)
        store.WriteValue(RegRoot::CurrentUser, std::string(reg::kKey) + key, entry,
                         RegValue::String(""));
    if (write) write();
    batch.Commit();
    pendingGrabs_.clear();
}

void TMessageWalkWorker::NotSaved(int number, const std::string& why) {
    if (failedAt_ == 0) {
        failedAt_ = number;
        saveFailure_ = why;
    }
    writeFailed_ = true;
}

void TMessageWalkWorker::ItemsFailed(int number, std::string why) {
    if (itemsFailedAt_ == 0 || number < itemsFailedAt_) itemsFailedAt_ = number;
    itemsFailure_ = std::move(why);
}

bool TMessageWalkWorker::NewGrab(const char* key, const std::string& entry) {
    // Value names compare without regard to letter case, so one spelling stands for all.
    return grabbed_.insert(std::string(key) + "\\" + UpperCase(entry)).second;
}

void TMessageWalkWorker::RecordPosition(const TYahooAttachmentDownload& site, int number,
                                        bool final, bool failed) {
    // Past a message whose items failed the position stays at that message.
    if (itemsFailedAt_ != 0 && number >= itemsFailedAt_) {
        number = itemsFailedAt_;
        failed = true;
    }
    writer_.Add([this, user = inputs_.userName, group = site.GroupName(), number, final, failed] {
        const auto now = std::chrono::steady_clock::now();
        // Past a message that could not be saved the position stays at that message, so the
        // next run fetches it again.
        if (failedAt_ != 0) {
            if (final) {
                WriteGrabsWith([&] {
                    SetLastPosition(user, group, std::max<std::int64_t>(failedAt_, startPosition_));
                });
            }
            return;
        }
        // At most one write per interval, however far the writer is behind: a run killed in
        // the middle of a long group still finds a recent position.
        if (!final && now - lastPositionWrite_ < kPositionInterval) return;
        // A walk that a failure ended leaves the position at least where the group started: an
        // earlier run may have gone further, and the walk's own progress does not count then.
        WriteGrabsWith([&] {
            SetLastPosition(user, group,
                            failed ? std::max<std::int64_t>(number, startPosition_) : number);
        });
        lastPositionWrite_ = now;
    });
}

void TMessageWalkWorker::GroupWork(int i, const std::string& group, int chosenFirst,
                                   int chosenLast) {
    std::exception_ptr failure;
    try {
        Walk(i, group, chosenFirst, chosenLast);
    } catch (...) {
        failure = std::current_exception();
    }
    // Whichever way the walk ended (a stop request right after the first message, a failure),
    // what it handed to the writer is written before the group is over: the section's writer
    // tasks use the worker's state, and the next group resets it or the worker goes. A failure
    // of the walk itself is the one the group reports; the writer's, when both failed, came
    // from it. Grabs that no stored position took along (a walk stopped at its first message)
    // are written too.
    try {
        writer_.Add([this] { WriteGrabsWith({}); });
        writer_.Flush();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
}

void TMessageWalkWorker::EndRun() {
    // Whatever the run left to write (it ended outside a group's work) is written now, while the
    // worker and its state still live; a failure of it is the run's.
    writer_.Add([this] { WriteGrabsWith({}); });
    writer_.Flush();
}

// One group's walk: what its steps share.
struct TMessageWalkWorker::TGroupWalk {
    TGroupWalk(TMessageWalkWorker& worker, int index, const std::string& name, int from, int to)
        : row(index),
          group(name),
          chosenFirst(from),
          chosenLast(to),
          site(worker, to, from, worker.inputs_.debugPages, worker.options_,
               worker.inputs_.password, worker.inputs_.userName, Trim(name)) {}

    const int row;
    const std::string& group;
    const int chosenFirst;
    const int chosenLast;
    TYahooAttachmentDownload site;
    int first = 0;
    int last = 0;
    int walkLast = 0;  // the last message the walk takes
    int current = 0;
    TPagePtr page = TPage::None();
    int found = 0;
    int saved = 0;
    DownloadStatus result = dsOk;         // the section's outcome of the current message
    DownloadStatus status = dsCompleted;  // how the walk ended
    std::string reason;                   // why, for the group's row
};

void TMessageWalkWorker::Walk(int i, const std::string& group, int chosenFirst, int chosenLast) {
    ResetGroupState();
    TGroupWalk walk(*this, i, group, chosenFirst, chosenLast);
    ShowItemLine("Getting Group Information.", 0);
    if (!OpenGroup(walk) || !NarrowToChosenRange(walk) || !TakeFirstMessage(walk)) return;
    WalkToEnd(walk);
    FinishGroup(walk);
}

void TMessageWalkWorker::ResetGroupState() {
    // The group before left nothing to write, so the writer's state of the group is reset here.
    writeFailed_ = false;
    failedAt_ = 0;
    lastSaved_ = 0;
    itemsFailedAt_ = 0;
    itemsFailure_.clear();
}

void TMessageWalkWorker::EndBeforeWalk(int i, DownloadStatus status, std::string reason) {
    // A group page that could not be fetched ends the group with the reason; one the user
    // stopped meanwhile (waiting out a throttled answer) is skipped.
    if (StopCurrent() || StopAll()) {
        if (StopCurrent()) ClearStopCurrent();
        ReportGroup(i, 0, 0, 0, 0, dsSkipped);
        return;
    }
    if (IsFailure(status)) PlayErrorSound(options_);
    ReportGroup(i, 0, 0, 0, 0, status, std::move(reason));
}

bool TMessageWalkWorker::OpenGroup(TGroupWalk& walk) {
    auto& site = walk.site;
    if (std::string reason; !EnterGroup(site, reason)) {
        EndBeforeWalk(walk.row, dsError, std::move(reason));
        return false;
    }
    const DownloadStatus init = site.InitGroup();
    if (init != dsOk) {
        EndBeforeWalk(walk.row, init, init == dsError ? site.LastFailure() : std::string());
        return false;
    }
    startPosition_ = site.GetLastPosition();  // (the writer is idle: the group before flushed)
    RemoveStaleTemporaries(site.MessagesFolder());  // left by a run that was killed
    walk.first = site.FirstMessage();
    walk.last = site.LastMessage();
    return true;
}

bool TMessageWalkWorker::NarrowToChosenRange(TGroupWalk& walk) {
    auto& site = walk.site;
    // A range chosen for the group narrows the walk: from the first message at or above the
    // chosen first number to the last one at or below the chosen last number.
    if (walk.chosenFirst > walk.first) {
        // The index page that starts at the chosen number lists the first message at or above it.
        TPagePtr index;
        if (site.FetchPage(site.MessagesURL() + Num(walk.chosenFirst), index) != dsOk) {
            EndBeforeWalk(walk.row, dsError, site.LastFailure());
            return false;
        }
        const int atOrAbove = site.FirstMessageAtOrAbove(*index, walk.chosenFirst);
        walk.first = atOrAbove > 0 ? atOrAbove : walk.chosenFirst;
    }
    walk.walkLast = walk.chosenLast > 0 ? std::min(walk.last, walk.chosenLast) : walk.last;
    if (walk.first > walk.walkLast) {
        ReportGroup(walk.row, 0, 0, 0, 0, dsNotAvailable);
        return false;
    }
    return true;
}

bool TMessageWalkWorker::TakeFirstMessage(TGroupWalk& walk) {
    const int i = walk.row;
    const int first = walk.first;
    const int last = walk.last;
    SetItemBarRange(first, last);
    ReportGroup(i, first, last, first, walk.found, dsProgress);
    ShowItemLine(Format("Downloading Message %d  of %d", {Num(first), Num(last)}), first);

    walk.current = first;
    TakeCurrent(walk);
    if (StopCurrent()) {
        ReportGroup(i, 0, 0, 0, 0, dsSkipped);
        ClearStopCurrent();
        return false;
    }
    if (StopAll()) {
        ReportGroup(i, 0, 0, 0, 0, dsSkipped);
        return false;
    }
    if (IsFailure(walk.result)) {
        PlayErrorSound(options_);
        ReportGroup(i, first, last, first, walk.found, walk.result, walk.site.LastFailure());
        return false;
    }
    return true;
}

void TMessageWalkWorker::TakeCurrent(TGroupWalk& walk) {
    walk.result = DownloadOne(walk.row, walk.current, walk.site, walk.page, walk.saved);
    walk.found += walk.saved;
}

bool TMessageWalkWorker::StoppedInWalk(TGroupWalk& walk) {
    if (StopCurrent()) {
        ClearStopCurrent();
        walk.status = dsSkipped;
        return true;
    }
    if (StopAll()) {
        ReportGroup(walk.row, 0, 0, 0, 0, dsSkipped);
        walk.status = dsSkipped;
        return true;
    }
    return false;
}

void TMessageWalkWorker::WalkToEnd(TGroupWalk& walk) {
    const TWalkPauses pauses = Pauses();
    for (;;) {
        ReportGroup(walk.row, walk.first, walk.last, walk.current, walk.found, dsProgress);
        Pause(pauses.beforeNextMs);
        if (!MoveToNext(walk)) break;
        ShowItemLine(Format("Downloading Message %d  of %d", {Num(walk.current), Num(walk.last)}),
                     walk.current);
        if (StoppedInWalk(walk)) break;
        TakeCurrent(walk);
        Pause(pauses.afterFetchMs);
        if (StoppedInWalk(walk)) break;
        if (CurrentEndsWalk(walk)) break;
        RecordPosition(walk.site, walk.current);
    }
}

bool TMessageWalkWorker::MoveToNext(TGroupWalk& walk) {
    auto& site = walk.site;
    const int next = site.NextMessageNumber(walk.current, *walk.page);
    site.SaveDebugPage(walk.page->Source(), Num(next) + ".html");
    if (next == walk.current) {
        walk.status = dsStopped;
        return false;
    }
    if (next == -1) {
        site.SaveDebugPage(walk.page->Source(), "ErrorWithInvalidNextPage.html");
        walk.status = dsError;
        walk.reason = "the page of message " + Num(walk.current) + " is empty";
        return false;
    }
    if (next > walk.walkLast) {  // past the chosen last number
        walk.status = walk.result;
        return false;
    }
    walk.current = next;
    return true;
}

bool TMessageWalkWorker::CurrentEndsWalk(TGroupWalk& walk) {
    if (IsFailure(walk.result)) {
        PlayErrorSound(options_);
        if (walk.result != dsBlocked)
            walk.site.SaveDebugPage(walk.page->Source(), "UnExpectedErrorPage.html");
        walk.status = walk.result;
        walk.reason = walk.site.LastFailure();
        return true;
    }
    if (writeFailed_) {  // a message could not be saved: stop losing messages
        PlayErrorSound(options_);
        walk.status = dsError;
        return true;
    }
    if (walk.current == walk.walkLast) {
        walk.status = walk.result;
        return true;
    }
    return false;
}

void TMessageWalkWorker::FinishGroup(TGroupWalk& walk) {
    // A failure stores the message at which it failed: the next run offered it starts there.
    RecordPosition(walk.site, walk.current, true, IsFailure(walk.status));
    writer_.Flush();  // the group's files and position are written before its row says so
    TakeInSaveFailures(walk);
    if (walk.reason.empty()) walk.reason = WalkNote();
    const int i = walk.row;
    const int n = static_cast<int>(inputs_.groups.size());
    ReportGroup(i, walk.first, walk.last, walk.current, walk.found, walk.status, walk.reason);
    ShowGroupLine(Format("Completed Group - %s (%d of %d)", {walk.group, Num(i + 1), Num(n)}),
                  i + 1);
    ShowItemLine(Format("Completed Message %d  of %d", {Num(walk.first), Num(walk.last)}),
                 walk.last);
    lastMessageOfRun_ = walk.last;
}

void TMessageWalkWorker::TakeInSaveFailures(TGroupWalk& walk) {
    if (writeFailed_.exchange(false)) {
        if (walk.status != dsError) PlayErrorSound(options_);
        walk.status = dsError;
        walk.current = failedAt_;
        walk.reason = "message " + Num(failedAt_) + " could not be saved: " + saveFailure_;
    }
    if (itemsFailedAt_ != 0) {
        if (IsFailure(walk.status)) {
            walk.reason += "; before that, " + itemsFailure_;
        } else {
            if (walk.status != dsSkipped) {
                PlayErrorSound(options_);
                walk.status = dsError;
            }
            walk.reason = itemsFailure_;
        }
    }
}

}  // namespace tessaly
