/*
 * Runs one synchronization of the patch catalogue and turns its outcome into messages, an exit
 * status and report fields. RunSyncCommand checks the arguments, takes the installation lock,
 * verifies a medium if one is given and points the library at it, then calls MainSynchron while a
 * SyncReporter prints the progress. The reporter is registered with two singletons for just that
 * call and writes to the same stream as the closing summary. Failure is read from the result first
 * and from LastSyncFailure second; the final counts come from the database.
 */
#include "cli/sync_command.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "cli/cli_session.h"
#include "cli/medium.h"
#include "cli/options.h"
#include "cli/run_report.h"
#include "cli/terminal.h"
#include "download/nuv_patch_install_logic.h"
#include "download/nuv_patch_update_callback.h"
#include "library/nuv_patch_library_logic.h"
#include "library/sync_status_text.h"
#include "patchdb/patch_queries.h"
#include "platform/files.h"
#include "platform/text.h"
#include "shell/nuv_global_config.h"

namespace {

// The medium's folder as an absolute path ending with "/"; empty with `error` when it is
// no folder.
std::wstring MediumFolder(const std::string& dir, std::string& error) {
    // realpath also resolves links and "..", and gives null for a path that does not exist. The
    // buffer it allocates belongs to the caller, and free accepts null.
    char* resolved = realpath(dir.c_str(), nullptr);
    std::wstring path = resolved ? platform::Utf8ToWide(resolved) : std::wstring();
    std::free(resolved);
    if (path.empty() || !platform::IsDirectory(path)) {
        error = "no folder '" + dir + "'";
        return {};
    }
    // The caller appends the library folder's name directly, so the slash has to be there.
    return platform::WithTrailingSlash(path);
}

const char kHelp[] =
    "Usage: patchdesk-cli sync [--from DIR] [--quiet] [--no-wait] [--format text|json]\n"
    "\n"
    "Brings the local patch catalogue up to date, as Patchdesk does when its window opens:\n"
    "the requests of the management center's endpoints (when the center is installed here),\n"
    "then the library of the update server named in Config.INI [Leaks] \"URL\".\n"
    "\n"
    "  --from DIR\n"
    "            Take the library from a medium that 'patchdesk-cli export' wrote, for a\n"
    "            server without a network. Every file of the medium is first checked\n"
    "            against its manifest; a missing, extra or changed file is named and nothing\n"
    "            is taken. The library is then read from DIR/library as from the update\n"
    "            server; links and paths that leave DIR are refused. The patch files follow\n"
    "            with 'patchdesk-cli import DIR/patches'.\n"
    "  --quiet   Print only errors and the closing summary.\n"
    "  --no-wait When another program works on this installation, exit with 1 at once\n"
    "            instead of waiting for it.\n"
    "  --format text|json\n"
    "            text (default), or one JSON object on stdout when the command ends, the\n"
    "            text going to stderr: {\"command\":\"sync\",\"exit\":0,\"duration_ms\":N,\n"
    "            \"error\":null or the message,\"patches\":N,\"not_downloaded\":N,\"failures\":[]}\n"
    "  --help    Show this text.\n"
    "\n"
    "Exit status: 0 the catalogue is up to date, 1 a step failed (the patch database, the\n"
    "management center's database, the network, the library files or the merge into the\n"
    "database; one line on stderr names it) or the medium does not match its manifest,\n"
    "2 wrong usage.\n";

// Shows each status as the window's status line would: counted statuses as a progress
// bar on a terminal, and as occasional plain lines otherwise.
class SyncReporter : public INuvPatchUpdateCallback {
public:
    // The terminal test is made on the stream in use, which is stderr when stdout carries the JSON
    // object.
    SyncReporter(bool quiet, std::FILE* out) : quiet_(quiet), out_(out), tty_(term::IsTerminal(out)), progress_(out) {}
    // Ends a bar that is still open before the command prints its error or summary.
    ~SyncReporter() override { progress_.Finish(); }

    int OnDownloadNotify(int, DownloadEventBlock*, int) override { return 1; }
    // The upgrade of an older database re-marks the files already in the KB folder.
    int OnInstallNotify(int code, InstallEventBlock* block) override {
        if (code != kImportEnded || !block) return 0;
        progress_.Finish();
        wchar_t text[64];
        // swprintf takes the capacity in wide characters, not in bytes.
        std::swprintf(text, 64, L"已导入%d个补丁\n", block->value);
        term::Print(out_, text);
        std::fflush(out_);
        return 0;
    }
    // A counted status with a block goes to ShowCounted; without a block there are no counts to
    // show, and it is printed as plain text like the other statuses.
    int OnSynchronNotify(int code, SyncProgressBlock* block) override {
        if (quiet_) return 0;
        if (IsCountedStatus(code) && block) {
            ShowCounted(code, block->current, block->total);
            return 0;
        }
        const std::wstring text = SynchronStatusText(code, block);
        if (text.empty() || code == kSynDatabaseFailed) return 0;  // the failure is reported once, on stderr
        progress_.Finish();
        term::Print(out_, text + L"\n");
        std::fflush(out_);
        // Forgetting the counted status makes the next count start afresh, so its first step is
        // printed even when code and tenth equal the last ones shown.
        lastCounted_ = 0;
        return 0;
    }

private:
    void ShowCounted(int code, int current, int total) {
        // The label is the status text without its counts.
        std::wstring label = SynchronStatusText(code, nullptr);
        // The cut is at the first space; a text without one is kept whole.
        if (auto space = label.find(L' '); space != std::wstring::npos) label.resize(space);
        if (tty_) {
            // A new status ends the old bar first, so the new bar does not take over its line.
            if (code != lastCounted_) progress_.Finish();
            progress_.Update(label, current, total);
        } else {
            // A line at the first step, at each tenth of the way and at the last.
            const int tenth = total > 0 ? current * 10 / total : 0;
            // With a total of 250, step 24 gives tenth 0 and step 25 gives tenth 1, so lines come
            // at the first report, at 25, 50 and so on up to 250. A new status prints even within
            // the same tenth, and a total of 0 keeps the tenth at 0 instead of dividing by it.
            if (code != lastCounted_ || tenth != lastTenth_ || current == total) {
                term::Print(out_, label + L" " + std::to_wstring(current) + L"/" + std::to_wstring(total) + L"\n");
                lastTenth_ = tenth;
            }
        }
        // Set for both kinds of output, since each of them recognizes a new status by it.
        lastCounted_ = code;
    }

    bool quiet_;
    std::FILE* out_;
    bool tty_;
    term::ProgressLine progress_;
    int lastCounted_ = 0;
    // No tenth of a normal count is -1, so the first one differs from it.
    int lastTenth_ = -1;
};

}  // namespace

int RunSyncCommand(int argc, char** argv) {
    // The first list names the options that take a value, the second the plain switches.
    Options options({"format", "from"}, {"quiet", "no-wait"});
    if (!options.Parse(argc, argv, 2)) return UsageError("sync", options.error());
    if (options.Has("help")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (!options.Positional().empty()) return UsageError("sync", "unexpected argument '" + options.Positional()[0] + "'");
    bool json = false;
    if (std::string error; !ParseReportFormat(options.Value("format").value_or("text"), json, error))
        return UsageError("sync", error);
    // Made before the lock is taken, so duration_ms includes the wait for another program and a
    // refused lock still yields a JSON object. The usage errors above end without one.
    RunReport report("sync", json);

    // Declared before the session and so destroyed after it: the lock object lives through all the
    // work below.
    platform::FolderLock lock;
    if (std::string error; !LockInstallation(lock, options.Has("no-wait"), error)) return report.Fail(error);
    CliSession session;
    auto& logic = NuvPatchLibraryLogic::Instance();
    if (auto from = options.Value("from")) {
        std::string error;
        const std::wstring medium = MediumFolder(*from, error);
        if (medium.empty()) return report.Fail(error);
        const std::vector<std::string> problems = CheckMedium(medium, error);
        // A set error ends the command before the problem list is looked at; that list names
        // single mismatches, and all of them are reported before the command gives up.
        if (!error.empty()) return report.Fail(error);
        for (const std::string& problem : problems) {
            std::fprintf(stderr, "patchdesk-cli: %s\n", problem.c_str());
            // A problem reads "reason: file". The part behind the first ": " becomes the file and
            // the part before the first colon the reason, so "missing: patches/a.msu" is reported
            // as file patches/a.msu with the reason missing. The + 2 skips the colon and the
            // space.
            report.AddFailure(platform::Utf8ToWide(problem.substr(problem.find(": ") + 2)),
                              platform::Utf8ToWide(problem.substr(0, problem.find(':'))));
        }
        if (!problems.empty())
            return report.Fail("the medium " + *from + " does not match its manifest; nothing was taken from it");
        // Reached only when the medium matched its manifest. The medium's path starts and ends
        // with a slash, so the parts join without another one in between.
        logic.SetLibraryUrl(L"file://" + medium + kMediumLibrary + L"/");
    }
    int result;
    {
        // The inner scope ends the reporter before any failure message or summary is printed. Both
        // callbacks must be cleared before that, because the singletons live on and would keep a
        // pointer to a destroyed object.
        SyncReporter reporter(options.Has("quiet"), report.Text());
        logic.SetCallback(&reporter);
        NuvPatchInstallLogic::Instance().SetCallback(&reporter);
        result = logic.MainSynchron();
        NuvPatchInstallLogic::Instance().SetCallback(nullptr);
        logic.SetCallback(nullptr);
    }
    const std::string db = platform::WideToUtf8(NuvGlobalConfig::Instance().LocalDbPath());
    // Tested before the switch, so this result ends the command whatever LastSyncFailure holds.
    if (result == 5) return report.Fail("无法访问数据库: cannot create or open the patch database " + db);
    // Each case but None returns. There is no default, which lets a compiler warn when SyncFailure
    // gains a value that is not handled here.
    switch (logic.LastSyncFailure()) {
        case SyncFailure::None: break;
        case SyncFailure::Database:
            return report.Fail("无法访问数据库: cannot read or write the patch database " + db + " (see Patchdesk.log)");
        case SyncFailure::CenterDatabase:
            return report.Fail("获取智能库失败: the management center's database could not be read (see Patchdesk.log)");
        case SyncFailure::Network:
            // With --from the library is read from the medium, so this failure must not be blamed
            // on an update server.
            if (options.Has("from")) return report.Fail("补丁库文件更新失败: the medium's library cannot be read (see Patchdesk.log)");
            return report.Fail("网络不可用: the update server does not answer at " +
                        platform::WideToUtf8(NuvGlobalConfig::Instance().GetLibraryUrl()));
        case SyncFailure::LibraryFiles:
            return report.Fail("补丁库文件更新失败: library files could not be fetched, unpacked or read (see Patchdesk.log)");
        case SyncFailure::Merge:
            return report.Fail("同步到本地库失败: the catalogue could not be written to the patch database " + db +
                        " (see Patchdesk.log)");
    }

    // Counted in the database: a synchronization that found nothing changed read no records.
    patchdb::CatalogueCounts counts;
    patchdb::CountCatalogue(NuvGlobalConfig::Instance().LocalDbPath(), counts);
    const auto all = static_cast<size_t>(counts.rows);
    const auto waiting = static_cast<size_t>(counts.undownloaded);
    term::Print(report.Text(), L"同步完成：本地库共 " + std::to_wstring(all) + L" 个补丁文件，其中 " +
                                   std::to_wstring(waiting) + L" 个未下载\n");
    report.Count("patches", static_cast<long long>(all));
    report.Count("not_downloaded", static_cast<long long>(waiting));
    // Patches still waiting for download are a figure in the report and do not change the exit
    // status.
    return report.Finish(0);
}
