/*
 * Takes one snapshot of the installation's state and shows it in one of three forms.
 * RunStatusCommand checks the arguments, gathers the InstallationFacts once and hands them to
 * MetricsText, FillReport or PrintText, so each form works from the same kind of snapshot. The
 * Prometheus form is written straight to stdout and bypasses the RunReport; text and JSON both end
 * in the report's Finish, which prints nothing for text.
 */
#include "cli/status_command.h"

#include <cstdio>
#include <ctime>

#include "cli/cli_session.h"
#include "cli/installation_facts.h"
#include "cli/metrics_text.h"
#include "cli/options.h"
#include "cli/run_report.h"
#include "cli/terminal.h"
#include "platform/text.h"

namespace {

const char kHelp[] =
    "Usage: patchdesk-cli status [--format text|json|prometheus]\n"
    "\n"
    "Shows how this installation stands, without changing anything: the catalogue's record\n"
    "count and when it was last synchronized in full, the requested, downloaded and missing\n"
    "(requested, not downloaded) patches with their sizes, the KB folder's size and the free\n"
    "space there, the management center's patch store, the result of the nightly job's last\n"
    "run, and whether another program is working on the installation.\n"
    "\n"
    "  --format text|json|prometheus\n"
    "            text (default); prometheus: the figures in the text exposition format for\n"
    "            the node exporter's text-file collector, with the nightly job's failed\n"
    "            files by step and reason; json: one JSON object on stdout: \"command\", \"exit\",\n"
    "            \"duration_ms\", \"error\", \"catalogue\" (true when the patch database is\n"
    "            there), \"records\", \"last_sync\" (seconds since 1970, null when none is\n"
    "            recorded), \"requested\", \"requested_bytes\", \"downloaded\",\n"
    "            \"downloaded_bytes\", \"missing\", \"missing_bytes\", \"kb_files\", \"kb_bytes\",\n"
    "            \"kb_free_bytes\" (null when unknown), \"store\" (the path, null without a\n"
    "            center), \"store_found\", \"nightly\" (null, or {\"exit\",\"finished\"}),\n"
    "            \"locked\", \"failures\" ([])\n"
    "  --help    show this text\n"
    "\n"
    "Exit status: 0 shown, 1 stdout cannot be written, 2 wrong usage.\n";

// Formats seconds since 1970 as local time; 0 and negative values stand for "none recorded".
// localtime_r fills the caller's own struct, where localtime would use a shared one.
std::wstring TimeText(int64_t seconds) {
    if (seconds <= 0) return L"无记录";
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    // A date with a four-digit year needs 19 characters and the terminator, so 32 leave room.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return platform::Utf8ToWide(text);
}

std::wstring Counted(const PatchCounts& counts) {
    return std::to_wstring(counts.files) + L" 个，" + term::HumanSize(counts.bytes);
}

// Builds the whole text first and prints it in one call. The labels are padded so that the values
// line up on a terminal where a Chinese character takes two columns: five characters and four
// spaces make 14 columns, three characters and eight spaces make 14 as well. A new label has to
// keep that width.
void PrintText(std::FILE* out, const InstallationFacts& f) {
    std::wstring text;
    text += L"补丁库记录    " + (f.catalogueFound ? std::to_wstring(f.records) + L" 条" : std::wstring(L"没有补丁库（请先运行 patchdesk-cli sync）")) + L"\n";
    text += L"上次完整同步  " + TimeText(f.lastSync) + L"\n";
    text += L"请求的补丁    " + Counted(f.requested) + L"\n";
    text += L"已下载        " + Counted(f.downloaded) + L"\n";
    text += L"请求未下载    " + Counted(f.missing) + L"\n";
    // An empty freeBytes means the free space is unknown, which must not be shown as 0 bytes free.
    text += L"KB 目录       " + Counted(f.kbFiles) + L"，可用空间 " +
            (f.freeBytes ? term::HumanSize(static_cast<int64_t>(*f.freeBytes)) : std::wstring(L"未知")) + L"\n";
    // An empty path means there is no management center; a path that was not found is still shown,
    // marked as absent.
    text += L"补丁库目录    " + (f.store.empty() ? std::wstring(L"未安装管理中心") : term::Printable(f.store) + (f.storeFound ? L"" : L"（不存在）")) + L"\n";
    // Exit status 0 reads as success, and another status is shown with its number. Without a
    // recorded run neither the time nor the status is used.
    text += L"上次定时任务  " + (f.nightlyFound ? TimeText(f.nightlyFinished) + (f.nightlyExit == 0 ? L"，成功" : L"，失败（状态 " + std::to_wstring(f.nightlyExit) + L"）") : std::wstring(L"无记录")) + L"\n";
    text += L"运行中        " + std::wstring(f.lockHeld ? L"另一个程序正在处理本安装" : L"无") + L"\n";
    term::Print(out, text);
}

// Unknown values are written as null instead of being left out, so a reader finds the same keys
// whatever the state of the installation.
void FillReport(RunReport& report, const InstallationFacts& f) {
    report.Flag("catalogue", f.catalogueFound);
    report.Count("records", f.records);
    if (f.lastSync > 0) report.Count("last_sync", f.lastSync);
    else report.Raw("last_sync", "null");
    const std::pair<const char*, const PatchCounts*> counts[] = {
        {"requested", &f.requested}, {"downloaded", &f.downloaded}, {"missing", &f.missing}, {"kb_files", &f.kbFiles}};
    for (const auto& [name, c] : counts) {
        report.Count(name, c->files);
        // The size key is the name plus "_bytes", except that "kb_files" gives "kb_bytes". The
        // comparison goes through std::string because == on two char pointers would compare
        // addresses, not text.
        report.Count(std::string(name == std::string("kb_files") ? "kb" : name) + "_bytes", c->bytes);
    }
    if (f.freeBytes) report.Count("kb_free_bytes", static_cast<long long>(*f.freeBytes));
    else report.Raw("kb_free_bytes", "null");
    if (f.store.empty()) report.Raw("store", "null");
    else report.Text("store", f.store);
    report.Flag("store_found", f.storeFound);
    // Both members are numbers, so this object needs no escaping: status 0 finished at 1765000000
    // gives {"exit":0,"finished":1765000000}.
    report.Raw("nightly", f.nightlyFound ? "{\"exit\":" + std::to_string(f.nightlyExit) +
                                               ",\"finished\":" + std::to_string(f.nightlyFinished) + "}"
                                         : "null");
    report.Flag("locked", f.lockHeld);
}

}  // namespace

int RunStatusCommand(int argc, char** argv) {
    Options options({"format"}, {});
    if (!options.Parse(argc, argv, 2)) return UsageError("status", options.error());
    if (options.Has("help")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (!options.Positional().empty()) return UsageError("status", "unexpected argument '" + options.Positional()[0] + "'");
    const std::string format = options.Value("format").value_or("text");
    bool json = false;
    // ParseReportFormat knows only text and json, so prometheus is let through before it is asked,
    // and json stays false. Its own message is dropped for one that names all three formats.
    if (std::string error; format != "prometheus" && !ParseReportFormat(format, json, error))
        return UsageError("status", "--format takes text, json or prometheus, not '" + format + "'");
    RunReport report("status", json);
    // A look only: no lock is taken, so status answers while another run works.
    CliSession session;
    const InstallationFacts facts = GatherInstallationFacts();
    if (format == "prometheus") {
        const std::string text = MetricsText(facts);
        std::fwrite(text.data(), 1, text.size(), stdout);
        // Output is buffered, so a full disk or a closed pipe may show only at the flush; the
        // error flag also catches a failure during the write itself.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (json) FillReport(report, facts);
    else PrintText(report.Text(), facts);
    // A missing catalogue or a failed nightly run is a finding to show, not a failure of this
    // command, so the status is 0 all the same.
    return report.Finish(0);
}
