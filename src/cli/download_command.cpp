#include "cli/download_command.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "cli/cli_session.h"
#include "download/download_reasons.h"
#include "cli/filter_options.h"
#include "cli/options.h"
#include "cli/record_selection.h"
#include "cli/request_list.h"
#include "cli/run_report.h"
#include "cli/stop_signals.h"
#include "cli/terminal.h"
#include "download/nuv_patch_download_logic.h"
#include "download/nuv_patch_update_callback.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_views.h"
#include "platform/text.h"

namespace {

const char kHelp[] =
    "Usage: patchdesk-cli download KBID|URL...\n"
    "       patchdesk-cli download --requested\n"
    "       patchdesk-cli download --requests FILE\n"
    "       patchdesk-cli download --all [FILTER OPTIONS]\n"
    "\n"
    "Downloads patch files into the KB folder beside the program, one after another, as the\n"
    "window's \"开始下载\" does: from the address in the catalogue, then from the patch mirror\n"
    "(Config.INI [Patch] \"MirrorHost\"). Each finished file is marked downloaded. A file\n"
    "whose name carries the SHA-1 digest of its content (the 40 hex digits after the last\n"
    "\"_\") is kept only when it has that digest; a transfer that breaks is resumed where it\n"
    "broke off, up to three times, before the mirror is tried.\n"
    "\n"
    "  KBID|URL      the files of this update (KB4012212 or 4012212), or the file of this\n"
    "                download address\n"
    "  --requested   every patch the center's endpoints asked for that is not downloaded\n"
    "  --requests FILE\n"
    "                every patch of a request list that 'patchdesk-cli requests export'\n"
    "                wrote on another installation (an offline server); needs no management\n"
    "                center here. An address this catalogue does not know counts as failed.\n"
    "  --all         every patch of the filtered list, as 'patchdesk-cli list' shows it,\n"
    "                with the same filter options:\n"
    "%s"
    "  --quiet       no progress line, only the outcome of each file\n"
    "  --no-wait     when another program works on this installation, exit with 1 at once\n"
    "                instead of waiting for it\n"
    "  --format text|json\n"
    "                text (default), or one JSON object on stdout when the command ends,\n"
    "                the text going to stderr: \"command\", \"exit\", \"duration_ms\",\n"
    "                \"error\" (null or the message), \"wanted\", \"already_downloaded\",\n"
    "                \"downloaded\", \"failed\", \"not_downloaded\", \"stopped\" and\n"
    "                \"failures\" ([{\"file\",\"reason\"}])\n"
    "  --help        show this text\n"
    "\n"
    "Ctrl-C stops: the file in transfer is dropped (no partial file stays) and the rest is\n"
    "not fetched.\n"
    "\n"
    "Exit status: 0 every file downloaded, 1 a file failed or the catalogue cannot be read,\n"
    "2 wrong usage, 130 stopped.\n";

// Shows the window's row texts as lines: a live progress line for the file in transfer
// (on a terminal) and one closing line per file. Runs on the download worker.
class DownloadReporter : public INuvPatchUpdateCallback {
public:
    DownloadReporter(const PatchFileRefs& records, bool quiet, std::FILE* out)
        : records_(records), out_(out), live_(quiet || !term::IsTerminal(out) ? nullptr : out) {}

    int OnDownloadNotify(int event, DownloadEventBlock* block, int lparam) override {
        std::lock_guard<std::mutex> guard(lock_);
        if (event == kDownloadQueueEnded) {
            FinishFile();
            done_ = true;
            ended_.notify_all();
            return 1;
        }
        if (!block) return 1;
        if (block->tag != current_) {
            FinishFile();
            StartFile(block->tag);
        }
        auto* progress = reinterpret_cast<const DownloadProgress*>(block->wparam);
        switch (event) {
            case kDownloadContinue:
                if (++attempts_ > 1) ShowLine(L"正在从镜像下载");
                else ShowLine(L"正在准备");
                break;
            case kDownloadHeader:
                received_ = 0;
                if (progress) length_ = progress->contentLength;
                break;
            case kDownloadChunk:
                if (progress) {
                    received_ += progress->chunkSize;
                    length_ = progress->contentLength;
                }
                ShowProgress();
                break;
            default:
                if (std::wstring reason = DownloadFailureReason(event, lparam); !reason.empty())
                    reasons_[attempts_ > 1 ? 1 : 0] = reason;
                break;
        }
        return 1;
    }
    int OnInstallNotify(int, InstallEventBlock*) override { return 0; }
    int OnSynchronNotify(int, SyncProgressBlock*) override { return 0; }

    // Waits up to `timeout` for the end of the queue.
    bool WaitEnd(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> guard(lock_);
        return ended_.wait_for(guard, timeout, [this] { return done_; });
    }
    void NoteStopping() {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    int Downloaded() const { return downloaded_; }
    int Failed() const { return failed_; }
    // The files that failed and why, in the order they ended.
    std::vector<std::pair<std::wstring, std::wstring>> Failures() {
        std::lock_guard<std::mutex> guard(lock_);
        return failures_;
    }

private:
    void StartFile(int tag) {
        current_ = tag;
        attempts_ = 0;
        received_ = 0;
        length_ = 0;
        reasons_[0].clear();
        reasons_[1].clear();
        started_ = std::chrono::steady_clock::now();
    }

    std::wstring Label() const {
        return L"[" + std::to_wstring(current_ + 1) + L"/" + std::to_wstring(records_.size()) + L"] " +
               term::Printable(records_[static_cast<size_t>(current_)]->FileName());
    }

    void ShowLine(const std::wstring& status) {
        if (live_) live_.Show(Label() + L"  " + status, true);
    }

    void ShowProgress() {
        if (!live_) return;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        std::wstring text = Label() + L"  ";
        if (length_ > 0) text += std::to_wstring(received_ * 100 / length_) + L"%  ";
        text += term::HumanSize(received_);
        if (length_ > 0) text += L"/" + term::HumanSize(length_);
        if (seconds > 0.2) text += L"  " + term::HumanSize(static_cast<int64_t>(received_ / seconds)) + L"/s";
        live_.Show(text);
    }

    // The outcome of the file that was in hand: its record carries the downloaded flag
    // once the worker has stored it, before the next file or the end is reported.
    void FinishFile() {
        if (current_ < 0) return;
        const PatchFileRecord& record = *records_[static_cast<size_t>(current_)];
        const bool ok = record.State & kStateDownloaded;
        std::wstring line = Label() + L"  ";
        if (ok) {
            ++downloaded_;
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
            line += L"下载完成";
            if (received_ > 0) {
                line += L"  " + term::HumanSize(received_);
                if (seconds > 0.2) line += L"  " + term::HumanSize(static_cast<int64_t>(received_ / seconds)) + L"/s";
            }
        } else if (stopping_) {
            line += L"已停止";
        } else {
            ++failed_;
            line += L"下载失败";
            const std::wstring reason = JoinAddressReasons(reasons_[0], reasons_[1]);
            if (!reason.empty()) line += L" (" + reason + L")";
            failures_.emplace_back(record.FileName(), reason.empty() ? L"下载失败" : reason);
        }
        live_.Clear();
        term::Print(out_, line + L"\n");
        std::fflush(out_);
        current_ = -1;
    }

    // The live line exists only on a terminal and without --quiet.
    class OptionalLine {
    public:
        explicit OptionalLine(std::FILE* stream) : line_(stream), on_(stream != nullptr) {}
        explicit operator bool() const { return on_; }
        void Show(const std::wstring& text, bool force = false) {
            if (on_) line_.Show(text, force);
        }
        void Clear() {
            if (on_) line_.Clear();
        }

    private:
        term::LiveLine line_;
        bool on_;
    };

    const PatchFileRefs& records_;
    std::FILE* out_;
    OptionalLine live_;
    std::mutex lock_;
    std::condition_variable ended_;
    bool done_ = false;
    bool stopping_ = false;
    int current_ = -1;
    int attempts_ = 0;
    int64_t received_ = 0, length_ = 0;
    std::wstring reasons_[2];  // of the catalogue's address and of the mirror
    std::chrono::steady_clock::time_point started_;
    int downloaded_ = 0, failed_ = 0;
    std::vector<std::pair<std::wstring, std::wstring>> failures_;
};

}  // namespace

int RunDownloadCommand(int argc, char** argv) {
    std::set<std::string> valued = kFilterValueOptions, flags = kFilterFlagOptions;
    valued.insert({"format", "requests"});
    flags.insert({"requested", "all", "quiet", "no-wait"});
    Options options(valued, flags);
    if (!options.Parse(argc, argv, 2)) return UsageError("download", options.error());
    if (options.Has("help")) {
        std::printf(kHelp, kFilterOptionsHelp);
        return 0;
    }
    const bool named = !options.Positional().empty();
    if (named + options.Has("requested") + options.Has("requests") + options.Has("all") != 1)
        return UsageError("download", "name patches (KBID or URL), or give --requested, --requests FILE or --all");
    if (HasFilterOptions(options) && !options.Has("all"))
        return UsageError("download", "the filter options go with --all");
    patchdb::FilterCriteria criteria = patchdb::GetFilterCriteria();
    if (std::string error; !FilterCriteriaFromOptions(options, criteria, error)) return UsageError("download", error);
    bool json = false;
    if (std::string error; !ParseReportFormat(options.Value("format").value_or("text"), json, error))
        return UsageError("download", error);
    RunReport report("download", json);
    std::vector<PatchRequest> requests;
    if (std::string error; options.Has("requests") && !ReadRequestList(*options.Value("requests"), requests, error))
        return report.Fail(error);

    // Taken before Ctrl-C is caught, so Ctrl-C ends a wait at once.
    platform::FolderLock lock;
    if (std::string error; !LockInstallation(lock, options.Has("no-wait"), error)) return report.Fail(error);
    // Ctrl-C is taken by this thread only, so it is blocked before any other thread starts.
    StopSignals signals;
    CliSession session;
    if (std::string error; !LoadCatalogue(error)) return report.Fail(error);

    PatchFileRefs wanted;
    std::vector<std::wstring> unknown;  // requested addresses this catalogue does not know
    if (options.Has("requests")) {
        wanted = RecordsOfRequests(requests, unknown);
    } else if (named) {
        const PatchFileRefs all = RecordAddresses(patchdb::PatchList());
        for (const auto& name : options.Positional()) {
            PatchFileRefs found = RecordsNamedBy(name, all);
            if (found.empty()) return report.Fail("no patch '" + name + "' in the catalogue");
            AppendNew(wanted, found);
        }
    } else if (options.Has("requested")) {
        for (const auto& record : patchdb::PatchList())
            if ((record->Category & kCategoryRequested) && !(record->Category & kCategoryHidden)) wanted.push_back(record.get());
    } else {
        patchdb::SetFilterCriteria(criteria);
        wanted = patchdb::GetFilteredView();
    }
    PatchFileRefs records;
    for (PatchFileRecord* record : wanted) {
        if (record->State & kStateDownloaded) term::Print(report.Text(), term::Printable(record->FileName()) + L"  已下载\n");
        else records.push_back(record);
    }
    for (const std::wstring& url : unknown) {
        term::Print(report.Text(), term::Printable(url) + L"  " + kNotInCatalogue + L"\n");
        report.AddFailure(url, kNotInCatalogue);
    }
    report.Count("wanted", static_cast<long long>(wanted.size() + unknown.size()));
    report.Count("already_downloaded", static_cast<long long>(wanted.size() - records.size()));
    report.Count("downloaded", 0);
    report.Count("failed", static_cast<long long>(unknown.size()));
    report.Count("not_downloaded", static_cast<long long>(records.size()));
    report.Flag("stopped", false);
    if (records.empty()) {
        term::Print(report.Text(), L"没有需要下载的补丁\n");
        return report.Finish(unknown.empty() ? 0 : 1);
    }

    auto& logic = NuvPatchDownloadLogic::Instance();
    DownloadReporter reporter(records, options.Has("quiet"), report.Text());
    logic.SetCallback(&reporter);
    for (size_t i = 0; i < records.size(); ++i) logic.AddTask(records[i], static_cast<int32_t>(i));
    if (!logic.Start()) {
        logic.SetCallback(nullptr);
        return report.Fail("the download could not start");
    }
    bool stopped = false;
    while (!reporter.WaitEnd(std::chrono::milliseconds(0))) {
        if (signals.Wait(std::chrono::milliseconds(100))) {
            reporter.NoteStopping();
            stopped = logic.Stop();
            reporter.WaitEnd(std::chrono::seconds(5));
            break;
        }
    }
    logic.SetCallback(nullptr);
    const int left = static_cast<int>(records.size()) - reporter.Downloaded() - reporter.Failed();
    std::wstring summary = L"下载完成 " + std::to_wstring(reporter.Downloaded()) + L" 个，失败 " +
                           std::to_wstring(reporter.Failed()) + L" 个";
    if (left > 0) summary += L"，未下载 " + std::to_wstring(left) + L" 个";
    term::Print(report.Text(), summary + L"\n");
    report.Count("downloaded", reporter.Downloaded());
    report.Count("failed", reporter.Failed() + static_cast<long long>(unknown.size()));
    report.Count("not_downloaded", left);
    report.Flag("stopped", stopped);
    for (const auto& [file, reason] : reporter.Failures()) report.AddFailure(file, reason);
    if (stopped) return report.Finish(130);
    return report.Finish(reporter.Failed() > 0 || left > 0 || !unknown.empty() ? 1 : 0);
}
