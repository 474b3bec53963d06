#pragma once
// TMessageWalkWorker: the walk through a group's message archive that the message worker and the
// attachment worker share. For each group it opens the group, learns the first and last message
// numbers, narrows them to a chosen range, and walks from message to message by the link to the
// next higher number, handing each message to the section (DownloadOne). It records the position
// reached in the member's group cache and, when asked, the group names and outside links the
// messages carry. Saving runs on a background writer, overlapping the fetch of the next message;
// a stored position never runs ahead of what was saved.

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harvest/site/YahooAttachmentDownload.h"
#include "harvest/workers/BackgroundWriter.h"
#include "harvest/workers/DownloadWorker.h"

namespace tessaly {

class TMessageWalkWorker : public TDownloadWorker {
public:
    using TDownloadWorker::TDownloadWorker;
    ~TMessageWalkWorker() override { Wait(); }

protected:
    // The section's work for one message: fetch it (the page it delivered goes to `page`) and
    // do with it what the section does; `saved` counts what it saved for the row's Files Found.
    virtual DownloadStatus DownloadOne(int row, int number, TYahooAttachmentDownload& site,
                                       TPagePtr& page, int& saved) = 0;
    // The designed pauses of the walk: before the next message's link is read, after a fetch.
    struct TWalkPauses {
        int beforeNextMs = 1000;
        int afterFetchMs = 500;
    };
    [[nodiscard]] virtual TWalkPauses Pauses() const { return {}; }
    // A line for the group's final row when the walk ended without a failure to tell: what the
    // section left out on the way ("" when nothing).
    [[nodiscard]] virtual std::string WalkNote() const { return {}; }

    void GroupWork(int index, const std::string& group, int first, int last) override;
    [[nodiscard]] std::string ClosingGroupLine(int groups) const override;
    [[nodiscard]] std::string ClosingItemLine() const override {
        return "Completed all Message Downloads";
    }
    [[nodiscard]] int ClosingItemPosition() const override { return lastMessageOfRun_; }
    void EndRun() override;

    // The recording of the group names and outside links of the page, as the options ask: a
    // task for the writer (empty when the options ask for none). Run it in the section's own
    // writer task, so a message costs the writer one hand-over. What it finds new is stored with
    // the next stored position, in its transaction (at the latest when the group's work ends).
    [[nodiscard]] std::function<void()> GrabTask(const TPagePtr& page);
    // Hands a task to the writer; tasks run in order, after the ones handed over before.
    void QueueWrite(std::function<void()> task) { writer_.Add(std::move(task)); }
    // For the section's writer tasks: whether an earlier message of the group could not be
    // saved (nothing after it is saved), and the outcome of saving message `number`.
    [[nodiscard]] bool SavingStopped() const { return failedAt_ != 0; }
    void Saved(int number) { lastSaved_ = number; }
    void NotSaved(int number, const std::string& why);
    // For a section whose items of a message can fail without ending the walk (attachments):
    // items of message `number` failed, `why` tells what failed so far in the group. The walk
    // goes on to its last message; the group then ends Error with `why`, and its stored position
    // does not pass the first such message, so the next run offered that number fetches it again.
    void ItemsFailed(int number, std::string why);
    // Records the position reached in the group. When messages come faster than
    // kPositionInterval, the writes in between are left out; `final` always writes. Runs on the
    // writer, after the work handed over before it, so a stored position never runs ahead of the
    // files. A `failed` walk stores the message at which it failed (the next run starts there),
    // but never moves the stored position back.
    void RecordPosition(const TYahooAttachmentDownload& site, int number, bool final = false,
                        bool failed = false);
    static constexpr std::chrono::milliseconds kPositionInterval{250};

private:
    // The walk of one group; ends with the group's row reported. Its steps share a TGroupWalk;
    // OpenGroup, NarrowToChosenRange and TakeFirstMessage return false when they ended the group
    // early, its row reported.
    struct TGroupWalk;
    void Walk(int index, const std::string& group, int first, int last);
    // Clears the writer's record of the group before (the writer is idle).
    void ResetGroupState();
    // Ends a group that failed or was stopped before its first message.
    void EndBeforeWalk(int index, DownloadStatus status, std::string reason);
    // Enters the group and learns its first and last message and its stored position.
    [[nodiscard]] bool OpenGroup(TGroupWalk& walk);
    // Narrows the walk to the range chosen for the group; none left: "Not Available".
    [[nodiscard]] bool NarrowToChosenRange(TGroupWalk& walk);
    // Shows the walk's start and hands the first message to the section.
    [[nodiscard]] bool TakeFirstMessage(TGroupWalk& walk);
    // Hands the current message to the section and counts what it saved.
    void TakeCurrent(TGroupWalk& walk);
    // Follows the links to the next messages until the walk ends; its end is in walk.status.
    void WalkToEnd(TGroupWalk& walk);
    // Reads the link to the next message and moves there; false when the walk ends here (the
    // last message, a page without the link, past the chosen range).
    [[nodiscard]] bool MoveToNext(TGroupWalk& walk);
    // Whether a stop request ends the walk.
    [[nodiscard]] bool StoppedInWalk(TGroupWalk& walk);
    // Whether the current message ends the walk: a failure, a message not saved, the last one.
    [[nodiscard]] bool CurrentEndsWalk(TGroupWalk& walk);
    // Stores the position, waits for the writer and reports the group's row.
    void FinishGroup(TGroupWalk& walk);
    // Adds to the walk's end what the writer could not save and what items failed.
    void TakeInSaveFailures(TGroupWalk& walk);
    // On the writer: whether a grabbed group name or link is new in this run (then it is
    // recorded, once per run).
    bool NewGrab(const char* key, const std::string& entry);
    // On the writer: stores the grabs not stored yet and does `write` (a position), in one
    // transaction; with no grabs waiting, only `write`.
    void WriteGrabsWith(const std::function<void()>& write);

    int lastMessageOfRun_ = 0;
    // Touched on the writer only (its tasks run one after another), and by the worker at the
    // start of a group, when the writer is idle.
    std::chrono::steady_clock::time_point lastPositionWrite_{};
    std::set<std::string> grabbed_;  // "key\ENTRY" already grabbed in this run
    // Grabbed and not stored yet: (key, entry), on the writer only.
    std::vector<std::pair<const char*, std::string>> pendingGrabs_;
    int failedAt_ = 0;                 // the first message of the group that could not be saved
    std::string saveFailure_;          // why it could not be saved
    int lastSaved_ = 0;                // the last message of the group that was saved
    std::int64_t startPosition_ = -1;  // the group's stored position when its walk began
    int itemsFailedAt_ = 0;            // the first message whose items failed (worker thread)
    std::string itemsFailure_;         // what failed, for the group's row
    // Set on the writer when a message could not be saved; the walk then ends "Error".
    std::atomic<bool> writeFailed_{false};
    // Last, so it is destroyed (running what is left to write) while the state its tasks use
    // still lives.
    TBackgroundWriter writer_;
};

}  // namespace tessaly
