// tessaly-cli: the command-line front end. It signs in, lists the cached groups, downloads
// a section of the chosen groups, reads what was saved, exports and imports the configuration
// and checks for a newer version, over the core libraries. This file holds the command table;
// each command's body lives in the file named after it.
#include <CLI/CLI.hpp>
#include <QCoreApplication>

#include "browser/PageBrowser.h"
#include "cli/ArchiveCommands.h"
#include "cli/ConfigCommands.h"
#include "cli/Credentials.h"
#include "cli/DownloadCommand.h"
#include "cli/ExitCodes.h"
#include "cli/GroupCommands.h"
#include "cli/RunOutcome.h"
#include "platform/FileLock.h"
#include "platform/RegistryStore.h"
#include "platform/SpecialFolders.h"
#include "platform/TemporaryFiles.h"
#include "service/ProgramVersion.h"
#include "settings/DownloadOptions.h"
#include "text/TextUtils.h"

using namespace tessaly;
using namespace tessaly::cli;

// An exception no handler below expects ends the program through std::terminate, which prints
// it and exits with an error status: reported, not swallowed.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
    // The application object comes first, so the download command can run on its event loop.
    QCoreApplication app(argc, argv);
    CLI::App cli{
        "tessaly-cli: download the messages, attachments, files and photos of Yahoo! Groups and "
        "read the saved archives, from a terminal"};
    // Exactly one subcommand is required, so a bare call or two subcommands end in a parse error.
    cli.require_subcommand(1);
    cli.set_version_flag("--version", "tessaly-cli " + ProgramVersion());
    Credentials creds;
    // login and download both fill the one creds object, and only the parsed subcommand's values
    // are ever used.
    auto addCredentials = [&creds](CLI::App* sub) {
        sub->add_option("--user", creds.user, "the member's user name (default: the stored login)");
        sub->add_flag("--password-stdin", creds.passwordStdin,
                      "read the password from one line of standard input");
        // The check keeps the timeout between 1 and the browser's page time limit, both ends
        // included.
        sub->add_option("--timeout", creds.timeoutSeconds,
                        "seconds the service may stay silent before a page, file or picture "
                        "counts as failed (default: the option intTimeOut, 60)")
            ->check(CLI::Range(1, TPageBrowser::kPageTimeLimitSeconds));
    };
    CLI::App* login = cli.add_subcommand("login", "sign in and list the member's groups");
    addCredentials(login);
    bool useCache = false, refresh = false;
    login->add_flag("--use-cache", useCache,
                    "take the groups from the cache when it has any (the default)");
    login->add_flag("--refresh", refresh, "read the groups from the service's My Groups pages");
    CLI::App* groups =
        cli.add_subcommand("groups", "list the cached groups with their marks and last positions");
    std::string groupsUser;
    groups->add_option("--user", groupsUser, "whose groups (default: the stored login)");
    CLI::App* download = cli.add_subcommand("download", "download a section of the chosen groups");
    addCredentials(download);
    // The fields keep the defaults of DownloadArgs unless an option sets them: section "messages",
    // threads 0 and the two optional switches unset.
    DownloadArgs d;
    // capture_default_str shows the default section "messages" in the help text.
    download->add_option("--section", d.section, SectionNamesText())->capture_default_str();
    // The range check rejects a thread count outside kThreadCountRange before any run starts.
    download
        ->add_option(
            "--threads", d.threads,
            "parallel downloads, " + std::to_string(kThreadCountRange.low) + " to " +
                std::to_string(kThreadCountRange.high) +
                ": of files and attachments (kept for later runs), of photos (this run only; one "
                "at a time otherwise)")
        ->check(CLI::Range(kThreadCountRange.low, kThreadCountRange.high));
    // Each of these switch pairs writes into an optional. When neither flag of a pair is given,
    // the optional stays unset and the stored options decide.
    download->add_flag_callback(
        "--ignore-duplicates", [&d] { d.ignoreDuplicates = true; },
        "skip files (photos) the Files (Photos) index records as downloaded (kept for later runs)");
    download->add_flag_callback(
        "--no-ignore-duplicates", [&d] { d.ignoreDuplicates = false; },
        "download every file again (kept for later runs)");
    download->add_flag_callback(
        "--warc", [&d] { d.warc = true; },
        "record a web archive of the run in OUT/WARC/ (WARC files with CDXJ indexes; kept for "
        "later runs)");
    download->add_flag_callback(
        "--no-warc", [&d] { d.warc = false; }, "record no web archive (kept for later runs)");
    download->add_option("--current", d.current, "only this group");
    download->add_flag("--checked", d.checked, "the checked groups (the default)");
    download->add_flag("--all", d.all, "all cached groups");
    download->add_flag("--favourites", d.favourites, "the favourite groups");
    download->add_flag("--checked-favourites", d.checkedFavourites, "the checked favourite groups");
    download->add_option("--from-group", d.fromGroup, "the cached groups from this one on");
    download->add_option("--out", d.out, "output folder (saved to the options)");
    // --from and --to default to 0 and the check rejects negative numbers.
    download->add_option("--from", d.from, "first message number of every group")
        ->check(CLI::NonNegativeNumber);
    download->add_option("--to", d.to, "last message number of every group")
        ->check(CLI::NonNegativeNumber);
    download->add_flag("--resume", d.resume, "start every group at its stored last position");
    download->add_flag("--debug", d.debug, "save the fetched pages into the debug folder");
    // A positional option: every argument that is not an option is taken as a group name.
    download->add_option("names", d.names, "groups to download, by name");
    CLI::App* exportConfig = cli.add_subcommand(
        "export-config",
        "write the configuration (registry.reg and the configuration folder) into DIR");
    std::string exportFolder;
    exportConfig
        ->add_option("DIR", exportFolder, "the folder to export into (created when missing)")
        ->required();
    CLI::App* importConfig = cli.add_subcommand(
        "import-config", "read a configuration exported with export-config back from DIR");
    std::string importFolder;
    importConfig->add_option("DIR", importFolder, "the folder holding registry.reg")->required();
    CLI::App* checkUpdate =
        cli.add_subcommand("check-update", "ask the update server whether a newer version exists");
    std::string updateServer;
    checkUpdate->add_option(
        "--server", updateServer,
        "the update server's host[:port] (default: the option strUpdateServer)");
    CLI::App* archiveCmd =
        cli.add_subcommand("archive", "read what was saved: a browsable site, mbox files");
    // archive alone is not enough: build or mbox must follow it.
    archiveCmd->require_subcommand(1);
    // build and mbox share archiveDir, which is safe because only one subcommand can be parsed.
    std::string archiveDir, archiveGroup, mboxFile;
    CLI::App* archiveBuild = archiveCmd->add_subcommand(
        "build", "write or update the browsable site in DIR/Archive/ (saved files stay untouched)");
    archiveBuild->add_option("DIR", archiveDir, "the output folder of the downloads")->required();
    CLI::App* archiveMbox =
        archiveCmd->add_subcommand("mbox", "write the saved messages of a group as an mbox file");
    archiveMbox->add_option("DIR", archiveDir, "the output folder of the downloads")->required();
    archiveMbox->add_option("GROUP", archiveGroup, "the group")->required();
    archiveMbox->add_option("--out", mboxFile, "the mbox file to write")->required();
    // Parse errors are thrown, and help and version requests are thrown as parse errors too.
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version end well; every wrong argument is a usage error, whatever the
        // argument library would number it.
        const int libraryCode = cli.exit(e);
        return libraryCode == 0 ? kExitOk : kExitUsage;
    }

    // Reading an archive needs neither the settings nor a sign-in.
    if (*archiveBuild) return RunArchiveBuild(archiveDir);
    if (*archiveMbox) return RunArchiveMbox(archiveDir, archiveGroup, mboxFile);

    // Temporaries of a run that was killed while it saved a settings file.
    RemoveStaleTemporaries(SettingsFolder(), {ExtractFileName(TYahooDownloadOptions::FileName())});
    RemoveStaleTemporaries(PrivateStateFolder(), {"cookies.txt"});
    TYahooDownloadOptions options;
    // Options that cannot be read end the run with a usage status, before any command starts.
    try {
        options.Load();
    } catch (const EFileError& e) {
        std::cerr << "tessaly-cli: cannot read the options: " << e.what() << "\n";
        return kExitUsage;
    }
    try {
        // The cache is used unless --refresh is given.
        if (*login) return RunLogin(options, creds, !refresh);
        if (*groups) return RunGroups(groupsUser);
        if (*exportConfig) return RunExportConfig(exportFolder);
        if (*importConfig) return RunImportConfig(importFolder);
        if (*checkUpdate) return RunCheckUpdate(options, updateServer);
        // Parsing requires exactly one subcommand and the archive ones have already returned, so
        // reaching this line means download was chosen.
        return RunDownload(app, options, creds, d);
    } catch (const ERegistryException& e) {
        // The member's cache and marks live there: say which file and why, change nothing.
        return ReportOutcome(TOutcome::Store, std::string(" (") + e.what() + ")");
    }
}
