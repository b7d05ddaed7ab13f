/*
 * Copies downloaded patches into the patch store and reports the outcome as text or JSON. The
 * command picks the wanted records from the install list, sets aside those already in the store,
 * and queues the rest with their list index as tag. The install logic copies on a worker thread
 * and sends events to a reporter, which uses the tag to find the record again, while the command's
 * thread waits for the end event. The callback must be set before the start and removed after the
 * end. Totals, failure reasons and a lack of disk space are then turned into the report and the
 * exit status.
 */
#include "cli/install_command.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "cli/catalogue_selection.h"
#include "cli/cli_session.h"
#include "cli/options.h"
#include "cli/record_selection.h"
#include "cli/run_report.h"
#include "cli/terminal.h"
#include "download/folder_files.h"
#include "download/nuv_patch_install_logic.h"
#include "download/nuv_patch_update_callback.h"
#include "download/patch_file_check.h"
#include "platform/text.h"
#include "shell/nuv_global_config.h"

namespace {

const char kHelp[] =
    "Usage: patchdesk-cli install KBID|URL...\n"
    "       patchdesk-cli install --all\n"
    "\n"
    "Copies downloaded patches from the KB folder into the management center's patch store,\n"
    "from which the endpoints install them, as the window's \"开始更新\" does. A file the\n"
    "store already holds (in any of its folders) is skipped. An empty file, a file of another\n"
    "size than the catalogue gives, and a file whose content is not the SHA-1 digest its name\n"
    "carries are not copied. With Config.INI [Patch] \"save\"=0 the copied files leave the KB\n"
    "folder. Before each copy the store's disk must have room for the file and the reserve of\n"
    "setting.ini [Net] \"MinFreeMB\" (MiB, default 1024; 0: none); a file that does not fit\n"
    "fails with \"磁盘空间不足\", and so does the rest, without a copy.\n"
    "\n"
    "  KBID|URL   the downloaded files of this update, or of this download address\n"
    "  --all      every downloaded patch the store does not hold yet\n"
    "  --no-wait  when another program works on this installation, exit with 1 at once\n"
    "             instead of waiting for it\n"
    "  --format text|json\n"
    "             text (default), or one JSON object on stdout when the command ends, the\n"
    "             text going to stderr: \"command\", \"exit\", \"duration_ms\", \"error\"\n"
    "             (null or the message), \"wanted\", \"already_in_store\", \"copied\",\n"
    "             \"failed\", \"disk_space\" (null, or as 'patchdesk-cli download --help'\n"
    "             describes it) and \"failures\" ([{\"file\",\"reason\"}])\n"
    "  --help     show this text\n"
    "\n"
    "Exit status: 0 every file copied, 1 a file failed, the store's disk has no room (the\n"
    "message says how much is missing), a named patch is not downloaded or no management\n"
    "center is installed here, 2 wrong usage.\n";

// One line per file, as the window's row texts; runs on the install worker.
class InstallReporter : public INuvPatchUpdateCallback {
public:
    // Keeps a reference to the list, not a copy: the caller's list must outlive the reporter and
    // keep its order while the worker runs, since tags are indexes into it.
    InstallReporter(const PatchFileRefs& records, std::FILE* out) : records_(records), out_(out) {}
    int OnDownloadNotify(int, DownloadEventBlock*, int) override { return 1; }
    int OnInstallNotify(int code, InstallEventBlock* block) override {
        // The worker writes the counters and the end flag while the command's thread may be
        // waiting, so each install event is handled under the lock.
        std::lock_guard<std::mutex> guard(lock_);
        if (code == kInstallEnded) {
            done_ = true;
            ended_.notify_all();
        } else if (code == kInstallFileRefused && block && block->refusal) {
            // A refusal is just remembered here. The line is printed and the failure counted when
            // the failed event with the same tag follows, so a refused file counts once.
            refusedTag_ = block->value;
            refusal_ = PatchFileFaultText(*block->refusal);
        } else if ((code == kInstallFileCopied || code == kInstallFileFailed) && block) {
            const PatchFileRecord& record = *records_[static_cast<size_t>(block->value)];
            const bool ok = code == kInstallFileCopied;
            (ok ? copied_ : failed_)++;
            // Comparing tags keeps the reason of an earlier refusal from being attached to a later
            // file that failed for another cause.
            const bool refused = !ok && refusedTag_ == block->value;
            std::wstring outcome = ok ? L"  更新成功" : L"  更新失败";
            if (refused) outcome += L" (" + refusal_ + L")";
            // The two leading spaces separate the outcome from the file name on the text line;
            // substr(2) drops them for the report. A failure without a known refusal points to the
            // log instead.
            if (!ok) failed_files_.push_back({record.FileName(), refused ? outcome.substr(2) : L"更新失败 (see Patchdesk.log)"});
            // Tags start at 0 and the display at 1: tag 0 of 3 records prints as "[1/3]".
            term::Print(out_, L"[" + std::to_wstring(block->value + 1) + L"/" + std::to_wstring(records_.size()) + L"] " +
                                  term::Printable(record.FileName()) + outcome + L"\n");
            std::fflush(out_);
        }
        return 0;
    }
    int OnSynchronNotify(int, SyncProgressBlock*) override { return 0; }
    void WaitEnd() {
        std::unique_lock<std::mutex> guard(lock_);
        // The end event may come before this wait begins. The flag remembers it, so the wait
        // returns at once then, and a spurious wake-up does not end it early.
        ended_.wait(guard, [this] { return done_; });
    }
    int copied_ = 0, failed_ = 0;
    std::vector<std::pair<std::wstring, std::wstring>> failed_files_;  // name, reason

private:
    const PatchFileRefs& records_;
    std::FILE* out_;
    // Starts at -1, which is no list index, so no file matches before the first refusal.
    int refusedTag_ = -1;  // the tag of the latest file refused, and why
    std::wstring refusal_;
    std::mutex lock_;
    std::condition_variable ended_;
    bool done_ = false;
};

}  // namespace

int RunInstallCommand(int argc, char** argv) {
    Options options({"format"}, {"all", "no-wait"});
    if (!options.Parse(argc, argv, 2)) return UsageError("install", options.error());
    if (options.Has("help")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // The two sides are equal in both wrong cases: no names and no --all (true, true), or names
    // together with --all (false, false). Exactly one of the two must be given.
    if (options.Positional().empty() == !options.Has("all"))
        return UsageError("install", "name patches (KBID or URL), or give --all");
    bool json = false;
    // The format is settled before the report exists, so a bad value is answered as a usage error
    // and not through the report.
    if (std::string error; !ParseReportFormat(options.Value("format").value_or("text"), json, error))
        return UsageError("install", error);
    RunReport report("install", json);

    platform::FolderLock lock;
    if (std::string error; !LockInstallation(lock, options.Has("no-wait"), error)) return report.Fail(error);
    CliSession session;
    if (NuvPatchInstallLogic::PatchStore().empty())
        return report.Fail("not us environment: no management center is installed here, so there is no patch store");
    // Named patches are looked up; --all needs the records of the KB folder's files, looked up by their names.
    if (std::string error; options.Has("all") ? !LoadRecordsOfFiles(ListPlainFileNames(OpenKbFolder(false)), error)
                                              : !LoadNamedRecords(options.Positional(), error))
        return report.Fail(error);

    auto& logic = NuvPatchInstallLogic::Instance();
    // Names are matched against this list alone, so a patch the catalogue knows but that is not
    // downloaded counts as not found.
    const PatchFileRefs downloaded = logic.GetInstallList();
    PatchFileRefs wanted = downloaded;
    if (!options.Has("all")) {
        wanted.clear();
        for (const auto& name : options.Positional()) {
            PatchFileRefs found = RecordsNamedBy(name, downloaded);
            // One unmatched name ends the command before a task is queued, so a mistyped name
            // never leaves a partial copy behind.
            if (found.empty()) return report.Fail("'" + name + "' is not downloaded (no file of it in the KB folder)");
            AppendNew(wanted, found);
        }
    }
    // Tags index this shorter list, not the wanted one. With 5 wanted and 2 in the store it holds
    // 3 records, tagged 0 to 2.
    PatchFileRefs records;
    for (PatchFileRecord* record : wanted) {
        if (record->State & kStateInStore) term::Print(report.Text(), term::Printable(record->FileName()) + L"  已在补丁库中\n");
        else records.push_back(record);
    }
    report.Count("wanted", static_cast<long long>(wanted.size()));
    report.Count("already_in_store", static_cast<long long>(wanted.size() - records.size()));
    // Entered before the early returns below, so a run that copies nothing still reports these
    // fields.
    report.Count("copied", 0);
    report.Count("failed", 0);
    report.Raw("disk_space", "null");
    if (records.empty()) {
        term::Print(report.Text(), L"没有需要更新的补丁\n");
        return report.Finish(0);
    }

    InstallReporter reporter(records, report.Text());
    logic.SetCallback(&reporter);
    for (size_t i = 0; i < records.size(); ++i) logic.AddTask(records[i], static_cast<int32_t>(i));
    if (!logic.StartInstall()) {
        // A failed start sends no end event to wait for; the callback is cleared here too, because
        // the reporter is about to be destroyed.
        logic.SetCallback(nullptr);
        return report.Fail("the copy into the patch store could not start (see Patchdesk.log)");
    }
    // The totals are read without the lock below, which is right only after the end event has
    // come.
    reporter.WaitEnd();
    logic.SetCallback(nullptr);
    term::Print(report.Text(), L"更新成功 " + std::to_wstring(reporter.copied_) + L" 个，失败 " +
                                   std::to_wstring(reporter.failed_) + L" 个\n");
    report.Count("copied", reporter.copied_);
    report.Count("failed", reporter.failed_);
    // The install logic logs the cause of each failed copy; the event carries none.
    for (const auto& [file, reason] : reporter.failed_files_) report.AddFailure(file, reason);
    // Asked before the ordinary finish, so that a lack of room is reported as such and not just as
    // a number of failed files.
    if (const auto refusal = logic.SpaceRefused()) return FailForSpace(report, *refusal, "copied");
    return report.Finish(reporter.failed_ > 0 ? 1 : 0);
}
