#include "cli/install_command.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "cli/cli_session.h"
#include "cli/options.h"
#include "cli/record_selection.h"
#include "cli/terminal.h"
#include "download/download_callback.h"
#include "download/nuv_patch_install_logic.h"
#include "download/nuv_patch_update_callback.h"
#include "platform/text.h"
#include "shell/nuv_global_config.h"

namespace {

const char kHelp[] =
    "Usage: patchdesk-cli install KBID|URL...\n"
    "       patchdesk-cli install --all\n"
    "\n"
    "Copies downloaded patches from the KB folder into the management center's patch store,\n"
    "from which the endpoints install them, as the window's \"开始更新\" does. A file the\n"
    "store already holds (in any of its folders) is skipped; a file whose content is not the\n"
    "SHA-1 digest its name carries is not copied. With Config.INI [Patch]\n"
    "\"save\"=0 the copied files leave the KB folder.\n"
    "\n"
    "  KBID|URL   the downloaded files of this update, or of this download address\n"
    "  --all      every downloaded patch the store does not hold yet\n"
    "  --no-wait  when another program works on this installation, exit with 1 at once\n"
    "             instead of waiting for it\n"
    "  --help     show this text\n"
    "\n"
    "Exit status: 0 every file copied, 1 a file failed, a named patch is not downloaded or\n"
    "no management center is installed here, 2 wrong usage.\n";

// One line per file, as the window's row texts; runs on the install worker.
class InstallReporter : public INuvPatchUpdateCallback {
public:
    explicit InstallReporter(const PatchFileRefs& records) : records_(records) {}
    int OnDownloadNotify(int, DownloadEventBlock*, int) override { return 1; }
    int OnInstallNotify(int code, InstallEventBlock* block) override {
        std::lock_guard<std::mutex> guard(lock_);
        if (code == kInstallEnded) {
            done_ = true;
            ended_.notify_all();
        } else if (code == kInstallFileDamaged && block) {
            damaged_ = block->value;
        } else if ((code == kInstallFileCopied || code == kInstallFileFailed) && block) {
            const PatchFileRecord& record = *records_[static_cast<size_t>(block->value)];
            const bool ok = code == kInstallFileCopied;
            (ok ? copied_ : failed_)++;
            std::wstring outcome = ok ? L"  更新成功" : L"  更新失败";
            if (!ok && damaged_ == block->value) outcome += std::wstring(L" (") + kDownloadDigestMismatchTip + L")";
            term::Print(stdout, L"[" + std::to_wstring(block->value + 1) + L"/" + std::to_wstring(records_.size()) + L"] " +
                                    term::Printable(record.FileName) + outcome + L"\n");
            std::fflush(stdout);
        }
        return 0;
    }
    int OnSynchronNotify(int, SyncProgressBlock*) override { return 0; }
    void WaitEnd() {
        std::unique_lock<std::mutex> guard(lock_);
        ended_.wait(guard, [this] { return done_; });
    }
    int copied_ = 0, failed_ = 0;

private:
    const PatchFileRefs& records_;
    int damaged_ = -1;  // the tag of the latest file refused for its digest
    std::mutex lock_;
    std::condition_variable ended_;
    bool done_ = false;
};

}  // namespace

int RunInstallCommand(int argc, char** argv) {
    Options options({}, {"all", "no-wait"});
    if (!options.Parse(argc, argv, 2)) return UsageError("install", options.error());
    if (options.Has("help")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (options.Positional().empty() == !options.Has("all"))
        return UsageError("install", "name patches (KBID or URL), or give --all");

    platform::FolderLock lock;
    if (!LockInstallation(lock, options.Has("no-wait"))) return 1;
    CliSession session;
    if (NuvPatchInstallLogic::PatchStore().empty())
        return Fail("not us environment: no management center is installed here, so there is no patch store");
    if (std::string error; !LoadCatalogue(error)) return Fail(error);

    auto& logic = NuvPatchInstallLogic::Instance();
    const PatchFileRefs downloaded = logic.GetInstallList();
    PatchFileRefs wanted = downloaded;
    if (!options.Has("all")) {
        wanted.clear();
        for (const auto& name : options.Positional()) {
            PatchFileRefs found = RecordsNamedBy(name, downloaded);
            if (found.empty()) return Fail("'" + name + "' is not downloaded (no file of it in the KB folder)");
            AppendNew(wanted, found);
        }
    }
    PatchFileRefs records;
    for (PatchFileRecord* record : wanted) {
        if (record->State & kStateInStore) term::Print(stdout, term::Printable(record->FileName) + L"  已在补丁库中\n");
        else records.push_back(record);
    }
    if (records.empty()) {
        term::Print(stdout, L"没有需要更新的补丁\n");
        return 0;
    }

    InstallReporter reporter(records);
    logic.SetCallback(&reporter);
    for (size_t i = 0; i < records.size(); ++i) logic.AddTask(records[i], static_cast<int32_t>(i));
    if (!logic.StartInstall()) {
        logic.SetCallback(nullptr);
        return Fail("the copy into the patch store could not start (see Patchdesk.log)");
    }
    reporter.WaitEnd();
    logic.SetCallback(nullptr);
    term::Print(stdout, L"更新成功 " + std::to_wstring(reporter.copied_) + L" 个，失败 " + std::to_wstring(reporter.failed_) +
                            L" 个\n");
    return reporter.failed_ > 0 ? 1 : 0;
}
