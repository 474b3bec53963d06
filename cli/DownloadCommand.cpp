#include "cli/DownloadCommand.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "browser/PageBrowser.h"
#include "cli/ExitCodes.h"
#include "cli/RunOutcome.h"
#include "cli/TerminalUi.h"
#include "cli/TerminalView.h"
#include "harvest/workers/GroupChoice.h"
#include "harvest/workers/RunRecording.h"
#include "harvest/workers/SectionWorkers.h"
#include "platform/FileLock.h"
#include "platform/RunLock.h"
#include "platform/SpecialFolders.h"
#include "platform/TemporaryFiles.h"
#include "registry/GroupCache.h"
#include "session/MemberSession.h"
#include "settings/DownloadOptions.h"
#include "text/TextUtils.h"

namespace tessaly::cli {
namespace {

std::atomic<int> interrupts{0};

void OnInterrupt(int) {
    interrupts.fetch_add(1);
}
void OnTerminate(int) {
    interrupts.store(2);
}

// The groups the arguments choose: the named ones, --current, --from-group, --all,
// --checked-favourites or --favourites, else the checked ones.
std::vector<std::string> ChosenGroups(const std::string& user, const DownloadArgs& a) {
    TGroupChoice choice = TGroupChoice::Checked;
    std::string name;
    if (!a.names.empty())
        choice = TGroupChoice::Named;
    else if (!a.current.empty()) {
        choice = TGroupChoice::Current;
        name = a.current;
    } else if (!a.fromGroup.empty()) {
        choice = TGroupChoice::FromGroup;
        name = a.fromGroup;
    } else if (a.all)
        choice = TGroupChoice::All;
    else if (a.checkedFavourites)
        choice = TGroupChoice::CheckedFavourites;
    else if (a.favourites)
        choice = TGroupChoice::Favourites;
    return ChooseGroups(user, choice, name, a.names);
}

// The run's output folder: --out made absolute, else the options' folder; ends in "/".
std::string OutputFolderOf(const DownloadArgs& a, const TYahooDownloadOptions& options) {
    return a.out.empty() ? IncludeTrailingDelimiter(options.strSaveDir)
                         : IncludeTrailingDelimiter(
                               std::filesystem::absolute(a.out).lexically_normal().string());
}

bool OutputWritable(const std::string& folder) {
    if (!ForceDirectories(folder)) return false;
    RemoveStaleTemporaries(folder, {".tessaly-write-test"});  // a probe of a killed run
    const std::string probe = folder + ".tessaly-write-test";
    try {
        SaveFileAtomically(probe, "");
    } catch (const EFileError&) {
        return false;
    }
    std::error_code ec;
    std::filesystem::remove(probe, ec);
    return true;
}

// The exit status when the run may not write into `out` under `hold`; nullopt when it may.
std::optional<int> FolderRefused(const std::string& out, const TRunLock& hold) {
    if (hold.State() == TRunLock::TState::Busy) {
        std::cerr << "tessaly-cli: " << FolderBusyText(out) << "\n";
        return kExitFolderBusy;
    }
    if (!hold.MayRun()) {
        std::cerr << "tessaly-cli: cannot write to the output folder " << out << ": "
                  << std::strerror(hold.Error()) << "\n";
        return kExitOutputFolder;
    }
    return std::nullopt;
}

// Keeps the run's output folder, parallel downloads, duplicates switch and web archive switch
// for later runs, as
// the options dialog and the chooser keep them: saved only when one changed.
void KeepRunChoices(const DownloadArgs& a, TSection section, const std::string& out,
                    TYahooDownloadOptions& options) {
    bool changed = !a.out.empty() && out != options.strSaveDir;
    if (changed) options.strSaveDir = out;
    // Photos come one at a time by design; --threads asks for more for this run only.
    if (section != TSection::Photos && a.threads != 0 && a.threads != options.intThreadCount) {
        options.intThreadCount = a.threads;
        changed = true;
    }
    if (a.ignoreDuplicates && *a.ignoreDuplicates != options.boolIgnoreDuplicated) {
        options.boolIgnoreDuplicated = *a.ignoreDuplicates;
        changed = true;
    }
    if (a.warc && *a.warc != options.boolRecordWarc) {
        options.boolRecordWarc = *a.warc;
        changed = true;
    }
    if (!changed) return;
    try {
        options.Save();
    } catch (const EFileError& e) {
        std::cerr << "tessaly-cli: cannot save the options: " << e.what() << "\n";
    }
}

// The worker's inputs: the signed-in member, the groups and each group's range of messages.
TWorkerInputs WorkerInputsFor(TMemberSession& session, const std::vector<std::string>& groups,
                              TSection section, const DownloadArgs& a) {
    TWorkerInputs inputs;
    inputs.userName = session.UserName();
    inputs.password = session.Password();
    inputs.groups = groups;
    inputs.debugPages = a.debug;
    if (section == TSection::Photos && a.threads != 0) inputs.photoItems = a.threads;
    for (const auto& g : groups) {
        std::int64_t first = a.from;
        if (a.resume && first == 0)
            first = std::max<std::int64_t>(0, GetLastPosition(inputs.userName, g));
        inputs.starts.Add(first);
        inputs.ends.Add(a.to);
    }
    return inputs;
}

// Runs the worker to its end on `app`'s event loop, drawing the view and turning Ctrl-C into
// Stop and a second one (or a termination) into Stop All. Whether the user stopped the run.
bool WatchRun(QCoreApplication& app, TDownloadWorker& worker, TTerminalView& view,
              TStopRequests& stops) {
    signal(SIGINT, OnInterrupt);
    signal(SIGTERM, OnTerminate);
    bool userStopped = false;
    bool stopAllAsked = false;  // the run clears its request when it ends; asked once is enough
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const int n = interrupts.load();
        if (n >= 1 && !userStopped) {
            userStopped = true;
            stops.stopCurrent = true;
            std::cerr << "\nStop: leaving the current group (Ctrl-C again stops all)\n";
        }
        if (n >= 2 && !stopAllAsked) {
            stopAllAsked = true;
            stops.stopAll = true;
            std::cerr << "\nStop All: skipping the remaining groups\n";
        }
        view.Refresh();
        if (view.Finished()) app.quit();
    });
    watch.start(50);
    worker.Start();
    app.exec();
    worker.Wait();
    return userStopped;
}

// Prints each group's row and what failed, and gives the run's exit status.
int FinishRun(TDownloadWorker& worker, TTerminalView& view, const std::string& saveDir,
              bool loginRefused, bool userStopped) {
    int failed = 0;
    std::cout << "\nArchive: " << IncludeTrailingDelimiter(saveDir) << "\n";
    for (const auto& row : view.Summary()) {
        const bool bad = IsFailure(row.code);
        std::cout << "  " << row.group << ": " << row.status << " (" << row.detail << ")\n";
        if (bad) {
            ++failed;
            std::cerr << "tessaly-cli: " << row.group << " failed ("
                      << (loginRefused ? std::string("the login was refused") : row.status) << ")"
                      << (row.reason.empty() ? "" : ": ") << row.reason << "\n";
        }
    }
    // The store first: nothing of the run could be recorded, and later groups were not started.
    if (worker.StoreFailed())
        return ReportOutcome(TOutcome::Store, " (" + worker.RunFailure() + ")");
    if (loginRefused) return ReportOutcome(TOutcome::LoginRefused);
    if (userStopped || interrupts.load() > 0) return ReportOutcome(TOutcome::Stopped);
    if (!worker.RunFailure().empty())
        return ReportOutcome(TOutcome::GroupsFailed,
                             " (the run ended early: " + worker.RunFailure() + ")");
    return ReportOutcome(failed > 0 ? TOutcome::GroupsFailed : TOutcome::Ok);
}

// A web archive that could not be written fails a run that would otherwise have ended well,
// as an output folder that cannot be written does.
int RecordingOutcome(const TRunRecording& recording, int status) {
    const std::string failure = recording.Failure();
    if (failure.empty()) return status;
    std::cerr << "tessaly-cli: the web archive could not be written: " << failure << "\n";
    return status == kExitOk ? kExitOutputFolder : status;
}

}  // namespace

std::string SectionNamesText() {
    std::string text;
    const std::size_t count = std::size(kSections);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += i + 1 == count ? " or " : ", ";
        text += kSections[i].cliName;
    }
    return text;
}

int RunDownload(QCoreApplication& app, TYahooDownloadOptions& options, const Credentials& creds,
                const DownloadArgs& a) {
    const std::optional<TSection> section = SectionByName(a.section);
    if (!section) {
        std::cerr << "tessaly-cli: no section \"" << a.section << "\": use " << SectionNamesText()
                  << "\n";
        return kExitUsage;
    }
    std::string user, password;
    if (!ResolveCredentials(creds, user, password)) return kExitUsage;
    const std::vector<std::string> groups = ChosenGroups(user, a);
    if (groups.empty()) {
        std::cerr << "tessaly-cli: no group chosen (log in first to fill the group list, or name "
                     "the groups)\n";
        return kExitUsage;
    }
    if (a.to > 0 && a.from > a.to) {
        std::cerr << "tessaly-cli: --from " << a.from << " lies after --to " << a.to << "\n";
        return kExitUsage;
    }
    const std::string out = OutputFolderOf(a, options);
    if (!OutputWritable(out)) {
        std::cerr << "tessaly-cli: cannot write to the output folder " << out << "\n";
        return kExitOutputFolder;
    }
    // Held until the run has ended; a second run into the folder is refused meanwhile.
    const TRunLock hold(out);
    if (const std::optional<int> refused = FolderRefused(out, hold)) return *refused;
    // Kept for the next run only once it is known to be usable.
    KeepRunChoices(a, *section, out, options);
    options.boolDebugDownloads = a.debug;
    options.SetCurrentSection(SectionCode(*section));
    // The run's silence limit reaches every transfer: the pages here, the items through the
    // options the section's worker reads (never saved).
    options.intTimeOut = SilenceLimit(creds, options);
    // The web archive's files a killed run left are repaired before anything is fetched.
    TRunRecording recording(options, out, "tessaly-cli");
    for (const auto& notice : recording.Notices()) std::cerr << "tessaly-cli: " << notice << "\n";

    TPageBrowser browser(nullptr, options.intTimeOut);
    TTerminalUi ui(user, password, true, false);
    TMemberSession session(options, browser, ui);
    session.SetUserName(Trim(user));
    session.SetPassword(Trim(password));
    session.EndBrowserSession();
    // From the sign-in on: its own exchanges (the sign-in hosts) are left out by the recorder,
    // what it lands on is recorded as it is when a worker signs in again.
    recording.Start();
    bool loginRefused = false;
    if (!session.FormLogin()) {
        if (ServiceUnreachable(session)) return ReportLoginFailure(session);
        loginRefused = true;  // the run still goes on: every group ends "Error"
    }

    TWorkerInputs inputs = WorkerInputsFor(session, groups, *section, a);
    const bool live = ::isatty(STDOUT_FILENO) != 0;
    TTerminalView view(groups, live, SectionInfo(*section).fileForm);
    // The run's end quits at once, not at the watch's next look.
    view.OnFinished = [&app] { app.quit(); };
    TStopRequests stops;
    TUiThread uiThread;
    const std::unique_ptr<TDownloadWorker> worker =
        MakeSectionWorker(*section, session, options, view, stops, uiThread, std::move(inputs));
    const bool userStopped = WatchRun(app, *worker, view, stops);
    recording.Finish();
    const int status = FinishRun(*worker, view, options.strSaveDir, loginRefused, userStopped);
    return RecordingOutcome(recording, status);
}

}  // namespace tessaly::cli
