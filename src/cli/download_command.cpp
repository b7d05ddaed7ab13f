/*
 * Carries out the download command: works out which patches are wanted, queues those not yet
 * downloaded, and waits for the queue to end or for Ctrl-C. Options are checked first, then the
 * lock, the signal handling and the session are set up, the catalogue rows are loaded and the
 * records chosen. DownloadReporter receives the events of the download workers, keeps the state of
 * the files in hand under one mutex and prints their outcomes. Its counts and failure reasons go
 * into the run report once the waiting is over.
 */
#include "cli/download_command.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <cwchar>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "cli/catalogue_selection.h"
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
#include "download/transfer_rate.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_views.h"
#include "platform/text.h"

namespace {

// This is a printf format whose one %s takes the help of the filter options, so a literal percent
// sign added to the text must be doubled.
const char kHelp[] =
    "Usage: patchdesk-cli download KBID|URL...\n"
    "       patchdesk-cli download --requested\n"
    "       patchdesk-cli download --requests FILE\n"
    "       patchdesk-cli download --all [FILTER OPTIONS]\n"
    "\n"
    "Downloads patch files into the KB folder beside the program, as the window's \"开始下载\"\n"
    "does: several at once (setting.ini [Net] \"MaxTransfers\", default 4), requested patches\n"
    "first and then the smaller files; each from the address in the catalogue, then from the\n"
    "patch mirror (Config.INI [Patch] \"MirrorHost\"). Each finished file is marked downloaded.\n"
    "A file whose name carries the SHA-1 digest of its content (the 40 hex digits after the\n"
    "last \"_\") is kept only when it has that digest; a transfer that breaks is resumed where\n"
    "it broke off, up to three times, before the mirror is tried.\n"
    "Before each file the disk of the KB folder must have room for it, beside what the files\n"
    "in transfer still bring and the reserve of setting.ini [Net] \"MinFreeMB\" (MiB,\n"
    "default 1024; 0: none). A file that does not fit fails with \"磁盘空间不足\", and so does\n"
    "the rest of the queue, without a transfer; the files in transfer finish.\n"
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
    "  --jobs N      fetch up to N files at once (1-16; 1: one after another); at most four\n"
    "                connections go to one server\n"
    "  --limit-rate RATE\n"
    "                bandwidth for all transfers together, in bytes per second with K or M\n"
    "                (1024, 1024 x 1024): 500K, 5M, 1.5M; 0: no limit. Instead of\n"
    "                setting.ini [Net] \"MaxRateKB\"\n"
    "  --quiet       no progress line, only the outcome of each file\n"
    "  --no-wait     when another program works on this installation, exit with 1 at once\n"
    "                instead of waiting for it\n"
    "  --format text|json\n"
    "                text (default), or one JSON object on stdout when the command ends,\n"
    "                the text going to stderr: \"command\", \"exit\", \"duration_ms\",\n"
    "                \"error\" (null or the message), \"wanted\", \"already_downloaded\",\n"
    "                \"downloaded\", \"failed\", \"not_downloaded\", \"stopped\",\n"
    "                \"disk_space\" (null, or when a file did not fit: \"folder\", \"free_bytes\",\n"
    "                \"needed_bytes\", \"file_bytes\", \"pending_bytes\", \"reserve_bytes\",\n"
    "                \"missing_bytes\", \"files\") and \"failures\" ([{\"file\",\"reason\"}])\n"
    "  --help        show this text\n"
    "\n"
    "Ctrl-C stops: the files in transfer are dropped (no partial file stays) and the rest is\n"
    "not fetched.\n"
    "\n"
    "Exit status: 0 every file downloaded, 1 a file failed, the disk has no room (the message\n"
    "says how much is missing) or the catalogue cannot be read, 2 wrong usage, 130 stopped.\n";

// Shows the window's row texts as lines: one closing line per file, and on a terminal a
// live line: the file in transfer, or with several at once the total with its rate. Called
// on the download workers, several at once.
class DownloadReporter : public INuvPatchUpdateCallback {
public:
    // A task's tag is the index of its record here. The vector is held by reference, so it must
    // outlive the reporter and keep its order. A null stream turns the live line off, while the
    // closing lines still go to out.
    DownloadReporter(const PatchFileRefs& records, bool quiet, std::FILE* out)
        : records_(records), out_(out), live_(quiet || !term::IsTerminal(out) ? nullptr : out) {}

    // An event finds or creates the entry of its tag, so a file counts as in hand from its first
    // event until FinishFile removes it. The end of the queue is handled before the block is
    // looked at, as it belongs to no file.
    int OnDownloadNotify(int event, DownloadEventBlock* block, int lparam) override {
        std::lock_guard<std::mutex> guard(lock_);
        if (event == kDownloadQueueEnded) {
            // Files still in hand when a run is stopped.
            while (!files_.empty()) FinishFile(files_.begin()->first);
            // Set after the remaining files are closed and under the lock WaitEnd uses, so a
            // waiter that sees it also sees the final counts.
            done_ = true;
            ended_.notify_all();
            return 1;
        }
        if (!block) return 1;
        auto found = files_.find(block->tag);
        if (found == files_.end()) found = files_.emplace(block->tag, File{}).first;
        File& file = found->second;
        // Looked at in the header and chunk cases alone; for the other events the value is cast
        // but not used.
        auto* progress = reinterpret_cast<const DownloadProgress*>(block->wparam);
        switch (event) {
            case kDownloadContinue:
                // The counter becomes 1 at the first such event, the catalogue's address, and 2 at
                // the next, which is shown as the mirror. It also chooses the slot for failure
                // reasons.
                if (++file.attempts > 1) ShowLine(block->tag, L"正在从镜像下载");
                else ShowLine(block->tag, L"正在准备");
                break;
            case kDownloadHeader:
                // A header starts the file's own count anew, while total_ keeps the bytes of
                // earlier attempts. The run's total can therefore be more than the sizes of the
                // finished files together.
                file.received = 0;
                if (progress) file.length = progress->contentLength;
                break;
            case kDownloadChunk:
                if (progress) {
                    file.received += progress->chunkSize;
                    file.length = progress->contentLength;
                    total_ += progress->chunkSize;
                }
                ShowProgress(block->tag);
                break;
            default:
                // An event without a failure text changes nothing. Slot 0 is used up to the first
                // attempt and slot 1 from the second on, and a later reason in the same slot
                // replaces the earlier one.
                if (std::wstring reason = DownloadFailureReason(event, lparam); !reason.empty())
                    file.reasons[file.attempts > 1 ? 1 : 0] = reason;
                break;
        }
        return 1;
    }
    // The flag passed in is ignored: FinishFile reads the outcome from the record's own state.
    void OnDownloadTaskDone(int32_t tag, bool) override {
        std::lock_guard<std::mutex> guard(lock_);
        FinishFile(tag);
    }
    int OnInstallNotify(int, InstallEventBlock*) override { return 0; }
    int OnSynchronNotify(int, SyncProgressBlock*) override { return 0; }

    // Waits up to `timeout` for the end of the queue.
    bool WaitEnd(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> guard(lock_);
        // The predicate lets an end that came before this wait count at once and keeps a stray
        // wake-up from passing for the end. False means the time ran out first.
        return ended_.wait_for(guard, timeout, [this] { return done_; });
    }
    // To be called before the download logic is stopped. From then on a file that ends without its
    // downloaded flag is shown as stopped and counts neither as downloaded nor as failed.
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
    // "共 12.3 MB，用时 4.5 秒，平均 2.7 MB/s": what the run received; empty when nothing.
    std::wstring TotalLine() {
        std::lock_guard<std::mutex> guard(lock_);
        if (total_ <= 0) return {};
        const double seconds = Seconds(begun_);
        wchar_t spent[32];
        std::swprintf(spent, 32, L"%.1f", seconds);
        std::wstring line = L"共 " + term::HumanSize(total_) + L"，用时 " + spent + L" 秒";
        // A run of 0.2 seconds or less gets no average, which also keeps a zero time out of the
        // division.
        if (seconds > 0.2) line += L"，平均 " + term::HumanSize(static_cast<int64_t>(static_cast<double>(total_) / seconds)) + L"/s";
        return line;
    }

private:
    struct File {
        int attempts = 0;
        int64_t received = 0, length = 0;
        std::wstring reasons[2];  // of the catalogue's address and of the mirror
        // The clock starts when the entry is created by the file's first event and runs on when
        // the address changes.
        std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    };

    static double Seconds(std::chrono::steady_clock::time_point since) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    }

    // Tags count from 0 and labels from 1: tag 2 of 10 records shows as [3/10]. The tag must be a
    // valid index into the records.
    std::wstring Label(int tag) const {
        return L"[" + std::to_wstring(tag + 1) + L"/" + std::to_wstring(records_.size()) + L"] " +
               term::Printable(records_[static_cast<size_t>(tag)]->FileName());
    }

    void ShowLine(int tag, const std::wstring& status) {
        // Shown while a single file is in hand; with several, the status of one would displace the
        // line of totals.
        if (live_ && files_.size() == 1) live_.Show(Label(tag) + L"  " + status, true);
    }

    void ShowProgress(int tag) {
        if (!live_) return;
        if (files_.size() > 1) {
            // Several at once: the run's total, as no single file stands for it.
            const double seconds = Seconds(begun_);
            // The first number counts files that have ended, not a position as in Label: 2
            // downloaded and 1 failed of 10 records give [3/10].
            std::wstring text = L"[" + std::to_wstring(downloaded_ + failed_) + L"/" + std::to_wstring(records_.size()) +
                                L"] " + std::to_wstring(files_.size()) + L" 个正在下载  " + term::HumanSize(total_);
            if (seconds > 0.2) text += L"  " + term::HumanSize(static_cast<int64_t>(static_cast<double>(total_) / seconds)) + L"/s";
            live_.Show(text);
            return;
        }
        const File& file = files_.at(tag);
        const double seconds = Seconds(file.started);
        std::wstring text = Label(tag) + L"  ";
        // The percentage needs a known length, which also avoids a division by zero. Multiplying
        // first matters in whole numbers: 300 of 1000 bytes give 30, while dividing first would
        // give 0.
        if (file.length > 0) text += std::to_wstring(file.received * 100 / file.length) + L"%  ";
        text += term::HumanSize(file.received);
        if (file.length > 0) text += L"/" + term::HumanSize(file.length);
        if (seconds > 0.2) text += L"  " + term::HumanSize(static_cast<int64_t>(static_cast<double>(file.received) / seconds)) + L"/s";
        live_.Show(text);
    }

    // The outcome of a file the workers are done with: its record carries the downloaded
    // flag once it has been stored.
    void FinishFile(int tag) {
        auto found = files_.find(tag);
        // A tag without an entry, because it was closed before or had no event yet, is neither
        // counted nor printed. So the queue's end does not count again a file already closed by
        // its own end.
        if (found == files_.end()) return;
        // Moved out because the erase destroys the entry, while its time, size and reasons are
        // still needed for the closing line.
        const File file = std::move(found->second);
        files_.erase(found);
        const PatchFileRecord& record = *records_[static_cast<size_t>(tag)];
        const bool ok = record.State & kStateDownloaded;
        std::wstring line = Label(tag) + L"  ";
        if (ok) {
            ++downloaded_;
            const double seconds = Seconds(file.started);
            line += L"下载完成";
            if (file.received > 0) {
                line += L"  " + term::HumanSize(file.received);
                if (seconds > 0.2)
                    line += L"  " + term::HumanSize(static_cast<int64_t>(static_cast<double>(file.received) / seconds)) + L"/s";
            }
        } else if (stopping_) {
            line += L"已停止";
        } else {
            ++failed_;
            line += L"下载失败";
            const std::wstring reason = JoinAddressReasons(file.reasons[0], file.reasons[1]);
            if (!reason.empty()) line += L" (" + reason + L")";
            // A failure is listed with a reason even when no event gave one; the general text then
            // stands in.
            failures_.emplace_back(record.FileName(), reason.empty() ? L"下载失败" : reason);
        }
        // The live line is taken away first, so that the closing line does not mix with it on a
        // terminal.
        live_.Clear();
        term::Print(out_, line + L"\n");
        std::fflush(out_);
    }

    // The live line exists only on a terminal and without --quiet.
    class OptionalLine {
    public:
        // The inner line is constructed even from a null stream; on_ keeps Show and Clear from
        // reaching it in that case.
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
    // Guards the state the workers change. ShowLine, ShowProgress and FinishFile run with it
    // already held and must not take it themselves, as this mutex is not recursive.
    std::mutex lock_;
    std::condition_variable ended_;
    bool done_ = false;
    bool stopping_ = false;
    std::map<int, File> files_;  // the files in hand, by tag
    int64_t total_ = 0;          // bytes received by the run
    const std::chrono::steady_clock::time_point begun_ = std::chrono::steady_clock::now();
    int downloaded_ = 0, failed_ = 0;
    std::vector<std::pair<std::wstring, std::wstring>> failures_;
};

}  // namespace

int RunDownloadCommand(int argc, char** argv) {
    // The filter's options are accepted together with the command's own; whether they fit the
    // chosen way of naming patches is checked after parsing.
    std::set<std::string> valued = kFilterValueOptions, flags = kFilterFlagOptions;
    valued.insert({"format", "requests", "jobs", "limit-rate"});
    flags.insert({"requested", "all", "quiet", "no-wait"});
    Options options(valued, flags);
    if (!options.Parse(argc, argv, 2)) return UsageError("download", options.error());
    if (options.Has("help")) {
        std::printf(kHelp, kFilterOptionsHelp);
        return 0;
    }
    const bool named = !options.Positional().empty();
    // The four conditions add up as 0 or 1 and exactly one must hold: a KBID together with --all
    // gives 2, no choice at all gives 0, and both are refused.
    if (named + options.Has("requested") + options.Has("requests") + options.Has("all") != 1)
        return UsageError("download", "name patches (KBID or URL), or give --requested, --requests FILE or --all");
    if (HasFilterOptions(options) && !options.Has("all"))
        return UsageError("download", "the filter options go with --all");
    patchdb::FilterCriteria criteria = patchdb::GetFilterCriteria();
    if (std::string error; !FilterCriteriaFromOptions(options, criteria, error)) return UsageError("download", error);
    bool json = false;
    if (std::string error; !ParseReportFormat(options.Value("format").value_or("text"), json, error))
        return UsageError("download", error);
    std::optional<int> jobs;
    if (auto text = options.Value("jobs")) {
        char* end = nullptr;
        const long n = std::strtol(text->c_str(), &end, 10);
        // The whole text must be a number, so "4x" is refused because end stops at the x. A number
        // too big for long comes back as the largest one and fails the range test.
        if (text->empty() || *end != '\0' || n < kMinTransfers || n > kMaxTransfers)
            return UsageError("download", "--jobs takes a number from 1 to 16");
        jobs = static_cast<int>(n);
    }
    std::optional<int64_t> rate;
    if (auto text = options.Value("limit-rate")) {
        int64_t bytes = 0;
        if (!ParseRate(*text, bytes)) return UsageError("download", "--limit-rate takes a rate such as 500K or 5M");
        rate = bytes;
    }
    // Wrong usage has ended the command by now. Failures from here on go through the report, so
    // that with --format json they reach the object on stdout.
    RunReport report("download", json);
    std::vector<PatchRequest> requests;
    // Read before the lock is taken, so an unreadable list fails without first waiting for another
    // program.
    if (std::string error; options.Has("requests") && !ReadRequestList(*options.Value("requests"), requests, error))
        return report.Fail(error);

    // Taken before Ctrl-C is caught, so Ctrl-C ends a wait at once.
    platform::FolderLock lock;
    if (std::string error; !LockInstallation(lock, options.Has("no-wait"), error)) return report.Fail(error);
    // Ctrl-C is taken by this thread only, so it is blocked before any other thread starts.
    StopSignals signals;
    // Declared after the lock and thus destroyed before it: the log is stopped while the
    // installation is still held.
    CliSession session;
    // Only the rows the command can take are read.
    std::vector<std::string> names = options.Positional();
    // Positional names and request addresses share one lookup; the check of the options has made
    // sure that they do not come together.
    for (const PatchRequest& request : requests) names.push_back(request.url);
    patchdb::RowSelection selection;
    if (options.Has("requested")) selection = patchdb::RowsWithCategory(kCategoryRequested);
    else if (options.Has("all")) selection = SelectionOfCriteria(criteria);
    // With more than 4000 names, or an empty request list, the selection is still empty and the
    // whole catalogue is read. With --requested or --all there are no names, so the selection made
    // above is used.
    const bool lookUp = !names.empty() && names.size() <= kNamedRowsAtMost;
    if (std::string error; lookUp ? !LoadNamedRecords(names, error) : !LoadCatalogue(error, selection))
        return report.Fail(error);

    // From here on wanted, records and the queued tasks point at records of PatchList, so the
    // catalogue must not be loaded again before the command ends.
    PatchFileRefs wanted;
    std::vector<std::wstring> unknown;  // requested addresses this catalogue does not know
    if (options.Has("requests")) {
        wanted = RecordsOfRequests(requests, unknown);
    } else if (named) {
        const PatchFileRefs all = RecordAddresses(patchdb::PatchList());
        for (const auto& name : options.Positional()) {
            PatchFileRefs found = RecordsNamedBy(name, all);
            // One name that is not found ends the command before any transfer, whereas an unknown
            // address of a request list counts as failed and the others are still fetched.
            if (found.empty()) return report.Fail("no patch '" + name + "' in the catalogue");
            AppendNew(wanted, found);
        }
    } else if (options.Has("requested")) {
        // The rows were selected by the requested flag alone, so hidden patches are dropped here.
        for (const auto& record : patchdb::PatchList())
            if ((record->Category & kCategoryRequested) && !(record->Category & kCategoryHidden)) wanted.push_back(record.get());
    } else {
        // The rows loaded can be more than the criteria keep, so the view makes the final choice,
        // and it needs the criteria set first.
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
    // Filled in before the transfers, so a report that ends early has its counts; the changing
    // ones are given again at the end. With 8 known records, 3 of them downloaded, and 2 unknown
    // addresses, wanted is 10, already_downloaded 3, failed 2 and not_downloaded 5.
    report.Count("wanted", static_cast<long long>(wanted.size() + unknown.size()));
    report.Count("already_downloaded", static_cast<long long>(wanted.size() - records.size()));
    report.Count("downloaded", 0);
    report.Count("failed", static_cast<long long>(unknown.size()));
    report.Count("not_downloaded", static_cast<long long>(records.size()));
    report.Flag("stopped", false);
    report.Raw("disk_space", "null");
    if (records.empty()) {
        term::Print(report.Text(), L"没有需要下载的补丁\n");
        return report.Finish(unknown.empty() ? 0 : 1);
    }

    auto& logic = NuvPatchDownloadLogic::Instance();
    // The options of the command line win over setting.ini, which the session has applied.
    if (jobs) {
        // The current options are read and one field is changed, so the other settings the session
        // applied stay in force.
        NuvNetOptions net = logic.NetOptions();
        net.maxTransfers = *jobs;
        logic.SetNetOptions(net);
    }
    // Tests whether a rate was given, not its value: --limit-rate 0 must get through to lift a
    // limit from setting.ini.
    if (rate) TransferRate::Instance().SetLimit(*rate);
    DownloadReporter reporter(records, options.Has("quiet"), report.Text());
    // Set before the queue starts, so that no event is missed. The index given to AddTask is the
    // tag by which the reporter finds the record again.
    logic.SetCallback(&reporter);
    for (size_t i = 0; i < records.size(); ++i) logic.AddTask(records[i], static_cast<int32_t>(i));
    if (!logic.Start()) {
        // The reporter is a local object, so the logic must let go of it before the command
        // returns.
        logic.SetCallback(nullptr);
        return report.Fail("the download could not start");
    }
    bool stopped = false;
    // The end is waited for itself, so the command returns the moment the last file ends;
    // a stop request is looked for between the waits.
    while (!reporter.WaitEnd(std::chrono::milliseconds(50))) {
        if (signals.Wait(std::chrono::milliseconds(0))) {
            reporter.NoteStopping();
            // The result decides the exit status: if Stop returns false, the status follows from
            // the counts instead of being 130.
            stopped = logic.Stop();
            // Gives the workers up to five seconds to let go of their files; the summary follows
            // either way.
            reporter.WaitEnd(std::chrono::seconds(5));
            break;
        }
    }
    logic.SetCallback(nullptr);
    // Files that were stopped or not begun: 10 records with 6 downloaded and 1 failed leave 3.
    const int left = static_cast<int>(records.size()) - reporter.Downloaded() - reporter.Failed();
    std::wstring summary = L"下载完成 " + std::to_wstring(reporter.Downloaded()) + L" 个，失败 " +
                           std::to_wstring(reporter.Failed()) + L" 个";
    if (left > 0) summary += L"，未下载 " + std::to_wstring(left) + L" 个";
    term::Print(report.Text(), summary + L"\n");
    if (const std::wstring total = reporter.TotalLine(); !total.empty()) term::Print(report.Text(), total + L"\n");
    report.Count("downloaded", reporter.Downloaded());
    report.Count("failed", reporter.Failed() + static_cast<long long>(unknown.size()));
    report.Count("not_downloaded", left);
    report.Flag("stopped", stopped);
    for (const auto& [file, reason] : reporter.Failures()) report.AddFailure(file, reason);
    // A stop comes before the other outcomes, and a full disk before plain failures, so that the
    // message about missing space is given even though files failed.
    if (stopped) return report.Finish(130);
    if (const auto refusal = logic.SpaceRefused()) return FailForSpace(report, *refusal, "downloaded");
    return report.Finish(reporter.Failed() > 0 || left > 0 || !unknown.empty() ? 1 : 0);
}
