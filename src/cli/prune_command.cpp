/*
 * Selects files of the KB folder by the given rules, removes them and then clears the download
 * flags of their patches. The order matters: take the installation lock, list the folder, load the
 * catalogue records of those names, choose, remove, and update the database last. A dry run goes
 * the same way without the lock, the removals and the database update. Results go into a
 * RunReport, which serves both the text and the JSON form.
 */
#include "cli/prune_command.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <unordered_map>

#include "cli/catalogue_selection.h"
#include "cli/cli_session.h"
#include "cli/json_text.h"
#include "cli/options.h"
#include "cli/run_report.h"
#include "cli/terminal.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "platform/text.h"
#include "shell/nuv_global_config.h"

namespace {

const char kHelp[] =
    "Usage: patchdesk-cli prune RULE... [--dry-run] [--include-requested] [--format text|json]\n"
    "\n"
    "Removes patch files from the KB folder to win back disk space, and marks their patches\n"
    "not downloaded. A file is removed when it meets every rule given:\n"
    "\n"
    "  --not-in-catalogue   its name is the file of no patch of the catalogue\n"
    "  --not-requested      no endpoint of the management center asked for its patch\n"
    "  --older-than DAYS    it was last written more than DAYS days ago\n"
    "\n"
    "A file of a requested patch is kept whatever the rules say, unless\n"
    "  --include-requested  is given as well.\n"
    "  --dry-run            only list what would be removed\n"
    "  --no-wait            when another program works on this installation, exit with 1 at\n"
    "                       once instead of waiting for it (a removal always waits its turn,\n"
    "                       so no file is taken from a run that is using it)\n"
    "  --format text|json   text (default), or one JSON object on stdout: \"command\",\n"
    "                       \"exit\", \"duration_ms\", \"error\", \"dry_run\", \"removed\" (files),\n"
    "                       \"bytes\" (space won), \"files\" ([{\"file\",\"size\",\"reasons\"}]),\n"
    "                       \"failures\" ([{\"file\",\"reason\"}])\n"
    "  --help               show this text\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be removed or the catalogue cannot be read,\n"
    "2 wrong usage.\n";

// A file that meets the rules, gathered before anything is removed. The size is the one from the
// folder listing and the reasons are display text.
struct Candidate {
    std::wstring name;
    uint64_t size;
    std::wstring reasons;
    // Null when the catalogue has no patch with this file name; otherwise it points into the patch
    // list.
    PatchFileRecord* record;
};

// Takes plain digits only, so signs and spaces are refused. At most six digits means at most
// 999999 days, or 86,399,913,600 seconds, which fits easily in 64 bits when the age is compared.
bool ParseDays(const std::string& text, int64_t& days) {
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    days = std::stoll(text);
    return true;
}

}  // namespace

int RunPruneCommand(int argc, char** argv) {
    Options options({"format", "older-than"}, {"dry-run", "not-in-catalogue", "not-requested", "include-requested", "no-wait"});
    if (!options.Parse(argc, argv, 2)) return UsageError("prune", options.error());
    if (options.Has("help")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (!options.Positional().empty()) return UsageError("prune", "unexpected argument '" + options.Positional()[0] + "'");
    const bool notInCatalogue = options.Has("not-in-catalogue"), notRequested = options.Has("not-requested");
    // -1 means the rule was not given, since 0 is a valid number of days.
    int64_t days = -1;
    if (auto value = options.Value("older-than"); value && !ParseDays(*value, days))
        return UsageError("prune", "--older-than takes a number of days, not '" + *value + "'");
    // Without a rule nothing would exclude a file, and all files of unrequested patches would be
    // chosen.
    if (!notInCatalogue && !notRequested && days < 0)
        return UsageError("prune", "give at least one rule: --not-in-catalogue, --not-requested or --older-than DAYS");
    bool json = false;
    if (std::string error; !ParseReportFormat(options.Value("format").value_or("text"), json, error))
        return UsageError("prune", error);
    const bool dryRun = options.Has("dry-run");
    // Created after the usage checks, so wrong usage is reported by UsageError and not as a JSON
    // object.
    RunReport report("prune", json);

    // A listing writes nothing and needs no turn; a removal waits for any run that may be
    // downloading into, importing from or copying out of the KB folder.
    platform::FolderLock lock;
    if (std::string error; !dryRun && !LockInstallation(lock, options.Has("no-wait"), error)) return report.Fail(error);
    CliSession session;
    const std::wstring kbDir = NuvGlobalConfig::Instance().KbDir();
    platform::Folder kb = platform::Folder::Open(kbDir);
    // Links and folders are no patch files; "." names are not the program's.
    std::vector<platform::Folder::Entry> entries;
    std::vector<std::wstring> names;
    for (auto& entry : kb.List(true)) {
        if (entry.kind != platform::Folder::EntryKind::File || entry.name.empty() || entry.name[0] == L'.') continue;
        names.push_back(entry.name);
        entries.push_back(std::move(entry));
    }
    // Stopping here matters: with no records loaded, every file would look as if it were not in
    // the catalogue and could be removed.
    if (std::string error; !LoadRecordsOfFiles(names, error)) return report.Fail(error);

    std::unordered_map<std::wstring, PatchFileRecord*> byName;
    // Both sides are lower-cased, so a file whose name differs from the catalogue's in case alone
    // still finds its patch. When two records share a name, the first one in the list is kept.
    for (const auto& record : patchdb::PatchList()) byName.emplace(platform::ToLower(record->FileName()), record.get());

    const std::time_t now = std::time(nullptr);
    std::vector<Candidate> chosen;
    for (const auto& entry : entries) {
        auto found = byName.find(platform::ToLower(entry.name));
        PatchFileRecord* record = found == byName.end() ? nullptr : found->second;
        // A file without a record counts as not requested.
        const bool requested = record && (record->Category & kCategoryRequested);
        std::wstring reasons;
        auto add = [&reasons](const std::wstring& reason) { reasons += (reasons.empty() ? L"" : L"，") + reason; };
        // In each rule below, continue means the rule is not met and the file stays; a rule that
        // is met adds its reason.
        if (notInCatalogue) {
            if (record) continue;
            add(L"不在补丁库中");
        }
        if (notRequested) {
            if (requested) continue;
            add(L"未被请求");
        }
        if (days >= 0) {
            struct stat st {};
            // Links are not followed, and a file whose time cannot be read is kept.
            if (fstatat(kb.Fd(), platform::PathToNative(entry.name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            // The age must exceed the limit: with 30 days, a file exactly 2,592,000 seconds old
            // stays. A write time in the future gives a negative age and also keeps the file.
            if (static_cast<int64_t>(now - st.st_mtime) <= days * 86400) continue;
            add(L"超过 " + std::to_wstring(days) + L" 天");
        }
        // Comes after the rules and overrides them. With --not-requested, requested files have
        // already dropped out, so --include-requested cannot bring them back.
        if (requested && !options.Has("include-requested")) continue;
        chosen.push_back({entry.name, entry.size, reasons, record});
    }

    PatchFileRefs cleared;
    int64_t won = 0, removed = 0;
    std::string files = "[";
    for (const Candidate& c : chosen) {
        // A dry run treats the file as gone, so its listing and totals show what a removal would
        // achieve.
        bool gone = dryRun;
        if (!dryRun) {
            gone = kb.Remove(c.name);
            if (!gone) {
                report.AddFailure(c.name, L"无法删除");
                std::fprintf(stderr, "patchdesk-cli: cannot remove %s\n", platform::WideToUtf8(kbDir + c.name).c_str());
                continue;
            }
            // Collected here and cleared in one call after the loop, so files that could not be
            // removed keep their flag.
            if (c.record && (c.record->State & kStateDownloaded)) cleared.push_back(c.record);
        }
        ++removed;
        won += static_cast<int64_t>(c.size);
        term::Print(report.Text(), std::wstring(dryRun ? L"将删除  " : L"已删除  ") + term::Printable(c.name) + L"  " +
                                       term::HumanSize(static_cast<int64_t>(c.size)) + L"  " + c.reasons + L"\n");
        // The string starts as "[", so a length above 1 means an entry is already there and a
        // comma is due.
        files += std::string(files.size() > 1 ? "," : "") + "{\"file\":" + JsonString(c.name) +
                 ",\"size\":" + std::to_string(c.size) + ",\"reasons\":" + JsonString(c.reasons) + "}";
    }
    files += "]";
    // With five files chosen and four removed the status is 1; choosing none is a success.
    int status = chosen.size() == static_cast<size_t>(removed) ? 0 : 1;
    // The list is empty in a dry run, which therefore leaves the database alone.
    if (!cleared.empty() && patchdb::ClearDownloadFlag(NuvGlobalConfig::Instance().LocalDbPath(), cleared) != 0)
        status = ::Fail("the files are removed, but the patch database did not take their flags (see Patchdesk.log)");
    term::Print(report.Text(), (dryRun ? L"可删除 " : L"已删除 ") + std::to_wstring(removed) + L" 个文件，" +
                                   (dryRun ? L"可释放 " : L"释放 ") + term::HumanSize(won) + L"\n");
    report.Flag("dry_run", dryRun);
    report.Count("removed", removed);
    report.Count("bytes", won);
    report.Raw("files", files);
    return report.Finish(status);
}
