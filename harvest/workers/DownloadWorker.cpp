/*
 * Runs a download over a list of groups on a thread of its own and reports to the viewer through
 * the UI thread. Start launches Run, which calls Execute (each group through RunGroup, CheckLogin,
 * then the subclass's GroupWork), then EndRun, then shows the finished state. Each stage is
 * guarded, so a failure in one still lets the next run. ui_.Call is used where the worker needs a
 * result and ui_.Post for reports. The last report sent is remembered so ReportEnd and
 * WaitThrottled can repeat its figures.
 */
#include "harvest/workers/DownloadWorker.h"

#include <exception>

#include "harvest/workers/Sounds.h"
#include "platform/Pacing.h"
#include "platform/RegistryStore.h"
#include "session/MemberSession.h"
#include "settings/DownloadOptions.h"
#include "text/DateTime.h"
#include "text/TextUtils.h"

namespace tessaly {

// Each %s or %d takes the next argument in order. Placeholders past the last argument become
// nothing and extra arguments are dropped: Format("%d of %d", {"3"}) gives "3 of ". A "%" before
// any other character is copied as written.
std::string Format(const char* pattern, const std::vector<std::string>& args) {
    std::string out;
    std::size_t next = 0;
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p == '%' && (p[1] == 's' || p[1] == 'd')) {
            if (next < args.size()) out += args[next++];
            ++p;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

TDownloadWorker::TDownloadWorker(TMemberSession& session, TYahooDownloadOptions& options,
                                 IProgressReporter& reporter, TStopRequests& stops, TUiThread& ui,
                                 TWorkerInputs inputs)
    : session_(session),
      options_(options),
      inputs_(std::move(inputs)),
      reporter_(reporter),
      stops_(stops),
      ui_(ui) {
    // A hosted worker saves no debug pages, and Start never runs it.
    if (inputs_.hosted) inputs_.debugPages = false;
}

TDownloadWorker::~TDownloadWorker() {
    Wait();
}

bool TDownloadWorker::Start() {
    // A worker runs at most once: a second Start, or one after the run has finished, is refused.
    if (inputs_.hosted || thread_.joinable() || finished_) return false;
    // running is set here, before the thread starts, and cleared only at the end of Run.
    stops_.running = true;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void TDownloadWorker::Wait() {
    if (thread_.joinable()) thread_.join();
}

void TDownloadWorker::Pause(int milliseconds) {
    PacedSleep(milliseconds);
}

void TDownloadWorker::Run() {
    try {
        Execute();
    } catch (const std::exception& e) {
        // Outside any group (the browser's preparation, the closing lines): the run ends here,
        // and the groups not reported yet keep their rows.
        NoteRunFailure(e);
    }
    try {
        EndRun();
    } catch (const std::exception& e) {
        NoteRunFailure(e);
    }
    try {
        ui_.Call([this] {
            stops_.running = false;
            reporter_.ShowFinishedState();
        });
    } catch (const std::exception& e) {
        // The viewer could not show the end; the run's outcome still tells of it.
        stops_.running = false;
        NoteRunFailure(e);
    }
    finished_ = true;
}

void TDownloadWorker::NoteRunFailure(const std::exception& e) {
    // Only the run's first failure is kept, along with whether it came from the registry store. An
    // empty message is replaced by a fixed text.
    if (!runFailure_.empty()) return;
    runFailure_ = e.what();
    if (runFailure_.empty()) runFailure_ = "an unexpected failure";
    storeFailed_ = dynamic_cast<const ERegistryException*>(&e) != nullptr;
}

void TDownloadWorker::ReportEnd(int row, DownloadStatus status, std::string reason) {
    if (FileRows()) {
        // The last report's figures are reused only when it was of this row and in the same form;
        // otherwise the row ends with zeros.
        const bool same = fileFormLast_ && lastFileReport_.row == row;
        const TFileGroupReport last = same ? lastFileReport_ : TFileGroupReport{};
        ReportFileGroup(row, last.folders, status, last.downloaded, last.found, std::move(reason));
        return;
    }
    const bool same = !fileFormLast_ && lastReport_.row == row;
    const TGroupReport last = same ? lastReport_ : TGroupReport{};
    ReportGroup(row, last.from, last.to, last.position, same ? -1 : 0, status, std::move(reason));
}

void TDownloadWorker::Execute() {
    if (PreparesBrowser()) PrepareBrowser();
    const int n = static_cast<int>(inputs_.groups.size());
    SetGroupBarRange(0, n);
    // Ranges apply only when both lists have one entry per group; otherwise every group gets 0 and
    // 0.
    const bool useRanges = inputs_.starts.Count() == n && inputs_.ends.Count() == n;
    for (int i = 0; i < n; ++i) {
        const std::string& group = inputs_.groups[static_cast<std::size_t>(i)];
        if (storeFailed_) {
            // Nothing a later group does could be recorded (its position, its marks): it is not
            // started.
            ReportEnd(i, dsSkipped, "not started: the settings store cannot be used");
            continue;
        }
        // StopCurrent skips just this group and is cleared here. StopAll skips every group left
        // and is cleared only after the loop.
        if (StopCurrent()) {
            Pause(500);
            ReportEnd(i, dsSkipped);
            ClearStopCurrent();
            continue;
        }
        if (StopAll()) {
            Pause(500);
            ReportEnd(i, dsSkipped);
            continue;
        }
        const int first = useRanges ? static_cast<int>(inputs_.starts.Get(i)) : 0;
        const int last = useRanges ? static_cast<int>(inputs_.ends.Get(i)) : 0;
        ResetItemBar();
        ShowGroupLine(Format("Downloading From Group - %s (%d of %d)",
                             {group, std::to_string(i + 1), std::to_string(n)}),
                      i);
        ReportGroup(i, 0, 0, 0, 0, dsStarting);
        ShowItemLine(Format("Checking Group - %s", {Trim(group)}), 0);
        RunGroup(i, group, first, last);
    }
    if (!storeFailed_) PlaySuccessSound(options_);
    stops_.stopAll = false;
    ShowGroupLine(ClosingGroupLine(n), n);
    ShowItemLine(ClosingItemLine(), ClosingItemPosition());
}

void TDownloadWorker::RunGroup(int i, const std::string& group, int first, int last) {
    try {
        if (!CheckLogin()) {
            ReportEnd(i, dsError);
            return;
        }
        GroupWork(i, group, first, last);
    } catch (const ERegistryException& e) {
        NoteRunFailure(e);
        PlayErrorSound(options_);
        ReportEnd(i, dsError, e.what());
    } catch (const std::exception& e) {
        // The group ends with the failure; the next one may well go through.
        PlayErrorSound(options_);
        ReportEnd(i, dsError, e.what());
    }
}

bool TDownloadWorker::CheckLogin() {
    bool ok = false;
    // The login check runs on the UI thread; Call waits for it, so ok is read only after it has
    // run.
    ui_.Call([&] { ok = session_.FormLogin(); });
    return ok;
}

bool TDownloadWorker::EnterGroup(TYahooBase& site, std::string& reason) {
    TPagePtr home;
    if (site.FetchPage(site.GroupHomeURL(), home) != dsOk) {
        reason = home->Status() == 404 ? "no such group" : site.LastFailure();
        return false;
    }
    // A group that sends the browser to the adult-content confirmation is entered by clicking its
    // accept button.
    if (ContainsText("adultconf", BrowserLocation()) && !BrowserClick("accept", "")) {
        reason = "the adult-content confirmation could not be accepted";
        return false;
    }
    return true;
}

TFetch TDownloadWorker::BrowserFetch(const std::string& url) {
    return session_.OpenURL(url, false);
}

void TDownloadWorker::BrowserLetGoOfPageText() {
    session_.Browser().LetGoOfDocumentText();
}

bool TDownloadWorker::BrowserClick(const std::string& name, const std::string& value) {
    ui_.Call([&] { (void)session_.ClickAndWait(name, value); });
    return true;
}

bool TDownloadWorker::BrowserClickElement(const std::string& name, const std::string& value) {
    bool clicked = false;
    // A click that submits a form has loaded the next page when it returns.
    ui_.Call([&] { clicked = session_.Browser().ClickFormElement(name, value); });
    return clicked;
}

std::string TDownloadWorker::BrowserLocation() {
    return session_.CurrentLocation();
}

void TDownloadWorker::PrepareBrowser() {
    ui_.Call([&] { session_.SetBrowserDownloadOptions(); });
}

// The reports are posted: the viewer takes them in order, and the worker need not wait for a
// label to change before it goes on.
void TDownloadWorker::SetGroupBarRange(int min, int max) {
    ui_.Post([this, min, max] { reporter_.SetGroupBarRange(min, max); });
}
void TDownloadWorker::ResetItemBar() {
    ui_.Post([this] { reporter_.ResetItemBar(); });
}
void TDownloadWorker::SetItemBarRange(int min, int max) {
    ui_.Post([this, min, max] { reporter_.SetItemBarRange(min, max); });
}
void TDownloadWorker::ShowGroupLine(const std::string& text, int position) {
    ui_.Post([this, text, position] { reporter_.ShowGroupLine(text, position); });
}
void TDownloadWorker::ShowItemLine(const std::string& text, int position) {
    // Remembered so the throttling countdown can redraw the item line at the same position.
    lastItemPosition_ = position;
    ui_.Post([this, text, position] { reporter_.ShowItemLine(text, position); });
}
void TDownloadWorker::ReportGroup(int row, int from, int to, int position, int found,
                                  DownloadStatus status, std::string reason) {
    const TGroupReport report{row, from, to, position, found, Now(), status, std::move(reason)};
    // Kept, together with the form flag, so ReportEnd and WaitThrottled can repeat it.
    lastReport_ = report;
    fileFormLast_ = false;
    ui_.Post([this, report] { reporter_.ReportGroup(report); });
}

void TDownloadWorker::ReportFileGroup(int row, int folders, DownloadStatus status, int downloaded,
                                      int found, std::string reason) {
    TFileGroupReport report{row, folders, found, downloaded, status, std::move(reason)};
    lastFileReport_ = report;
    fileFormLast_ = true;
    ui_.Post([this, report] { reporter_.ReportFileGroup(report); });
}

bool TDownloadWorker::WaitThrottled(int seconds) {
    using Clock = std::chrono::steady_clock;
    // Starting at the clock's epoch makes the first step always show the line.
    Clock::time_point shown{};
    // One step per second: with seconds = 3 the line shows 3, then 2, then 1. If a pause takes
    // less than a real second, the one-second check skips that redraw.
    for (int left = seconds; left > 0; --left) {
        if (StopCurrent() || StopAll()) return false;
        // At most one update a second of real time, whatever the pacing.
        if (Clock::now() - shown >= std::chrono::seconds(1)) {
            shown = Clock::now();
            const std::string text =
                Format("Throttled by the service, retrying in %d s", {std::to_string(left)});
            ShowItemLine(text, lastItemPosition_);
            // The group's row shows the countdown as its reason, in the same form as its last
            // report.
            if (fileFormLast_) {
                const TFileGroupReport row = lastFileReport_;
                ReportFileGroup(row.row, row.folders, row.status, row.downloaded, row.found, text);
            } else {
                const TGroupReport row = lastReport_;
                ReportGroup(row.row, row.from, row.to, row.position, -1, row.status, text);
            }
        }
        Pause(1000);
    }
    // A stop that came during the last pause is caught here. With seconds at 0 or less, the method
    // returns at once.
    return !StopCurrent() && !StopAll();
}

}  // namespace tessaly
