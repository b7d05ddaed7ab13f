/*
 * Checks the patch files on disk and reports the bad ones as a table or as JSON, with the exit
 * status telling the outcome. The options are settled first, then the lock for a repair, the
 * session and the catalogue records, because the check compares files with those records. One
 * PatchVerifyResult then passes from the check through the optional repair to the printing. The
 * repair comes before the printing so that the output can tell which files were removed.
 */
#include "cli/verify_command.h"

#include <cstdio>

#include "cli/catalogue_selection.h"
#include "cli/cli_session.h"
#include "cli/json_text.h"
#include "cli/options.h"
#include "cli/record_output.h"
#include "cli/terminal.h"
#include "download/download_callback.h"
#include "download/nuv_patch_install_logic.h"
#include "download/patch_file_check.h"
#include "download/patch_verify.h"
#include "platform/text.h"

namespace {

const char kHelp[] =
    "Usage: patchdesk-cli verify [--store] [--fix] [--format table|json]\n"
    "\n"
    "Checks every patch file in the KB folder: a file whose name carries the SHA-1 digest\n"
    "of its content (the 40 hex digits after the last \"_\") must have that digest, and a\n"
    "file of the catalogue must have the catalogue's size. Lists the bad files.\n"
    "\n"
    "  --store    check the management center's patch store as well (all its folders)\n"
    "  --fix      remove the bad files; bad files of the KB folder are marked not\n"
    "             downloaded again, so the next download fetches them anew\n"
    "  --format   table (default) or json\n"
    "  --no-wait  with --fix: when another program works on this installation, exit with 1\n"
    "             at once instead of waiting for it\n"
    "  --help     show this text\n"
    "\n"
    "Exit status: 0 every file is good, 1 a file is bad (also when --fix removed it) or\n"
    "the check could not run, 2 wrong usage.\n";

std::wstring Place(const BadPatchFile& file) { return file.place == BadPatchFile::Place::Kb ? L"KB" : L"补丁库"; }

// A file can fail both checks; the two texts are then joined by "；". An empty actualDigest is
// shown as unreadable instead of as a pair of digests.
std::wstring Problem(const BadPatchFile& file) {
    std::wstring text;
    if (file.digestBad) {
        text = kDownloadDigestMismatchTip;
        text += file.actualDigest.empty() ? L"（无法读取）"
                                          : L"（应为 " + platform::Utf8ToWide(file.expectedDigest) + L"，实为 " +
                                                platform::Utf8ToWide(file.actualDigest) + L"）";
    }
    if (file.sizeBad) {
        if (!text.empty()) text += L"；";
        // Reads the record without a null test, so sizeBad may be set only for a file that has a
        // catalogue record.
        text += SizeMismatchText(file.record->Size, file.size);
    }
    return text;
}

// Writes one array with an object per bad file. The separator goes before each object but the
// first, so no comma trails, and an empty result comes out as "[]". A file without a record keeps
// the same keys, with catalogueSize 0 and an empty url.
void PrintJsonString(const PatchVerifyResult& result) {
    std::string json = "[";
    for (size_t i = 0; i < result.bad.size(); ++i) {
        const BadPatchFile& f = result.bad[i];
        json += i ? ",\n " : "\n ";
        json += "{\"place\":" + std::string(f.place == BadPatchFile::Place::Kb ? "\"kb\"" : "\"store\"") +
                ",\"file\":" + JsonString(f.path) + ",\"digestBad\":" + (f.digestBad ? "true" : "false") +
                ",\"expectedDigest\":" + JsonString(platform::Utf8ToWide(f.expectedDigest)) +
                ",\"actualDigest\":" + JsonString(platform::Utf8ToWide(f.actualDigest)) +
                ",\"sizeBad\":" + (f.sizeBad ? "true" : "false") + ",\"size\":" + std::to_string(f.size) +
                ",\"catalogueSize\":" + std::to_string(f.record ? f.record->Size : 0) +
                ",\"url\":" + JsonString(f.record ? f.record->DownURL.Wide() : L"") + ",\"removed\":" + (f.removed ? "true" : "false") + "}";
    }
    json += result.bad.empty() ? "]\n" : "\n]\n";
    std::fwrite(json.data(), 1, json.size(), stdout);
}

void PrintTable(const PatchVerifyResult& result, bool fix) {
    // The first column is 6 wide because "补丁库" takes 3 × 2 columns; "KB" gets four spaces and the
    // heading two. Without bad files only the summary is printed.
    if (!result.bad.empty()) term::Print(stdout, term::Fit(L"位置", 6, true) + L"  文件  问题\n");
    for (const BadPatchFile& f : result.bad) {
        // File names may hold control characters, so the path goes through Printable before it
        // reaches the terminal.
        term::Print(stdout, term::Fit(Place(f), 6, true) + L"  " + term::Printable(f.path) + L"  " + Problem(f) +
                                (f.removed ? L"  已删除" : L"") + L"\n");
    }
    std::wstring summary = L"检查了 " + std::to_wstring(result.checked) + L" 个文件，损坏 " + std::to_wstring(result.bad.size()) + L" 个";
    if (fix) {
        int removed = 0;
        // Each flag adds 0 or 1, so a bad file that is still there lowers this count against the
        // number of bad files.
        for (const BadPatchFile& f : result.bad) removed += f.removed;
        summary += L"，已删除 " + std::to_wstring(removed) + L" 个";
    }
    term::Print(stdout, summary + L"\n");
}

}  // namespace

int RunVerifyCommand(int argc, char** argv) {
    Options options({"format"}, {"store", "fix", "no-wait"});
    if (!options.Parse(argc, argv, 2)) return UsageError("verify", options.error());
    if (options.Has("help")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (!options.Positional().empty()) return UsageError("verify", "unexpected argument '" + options.Positional()[0] + "'");
    const std::string format = options.Value("format").value_or("table");
    if (format != "table" && format != "json") return UsageError("verify", "--format takes table or json, not '" + format + "'");

    // Only a repair writes; a look needs no turn.
    platform::FolderLock lock;
    // Without --fix the lock is not asked for and --no-wait has no effect. The lock is declared
    // before the session, so it is taken before the session is made and released after the session
    // is gone.
    if (std::string error; options.Has("fix") && !LockInstallation(lock, options.Has("no-wait"), error)) return Fail(error);
    CliSession session;
    // Asked before the records are loaded and anything is hashed, so that a missing store ends the
    // command early.
    if (options.Has("store") && NuvPatchInstallLogic::PatchStore().empty())
        return Fail("not us environment: no management center is installed here, so there is no patch store");
    // The records of the files to check, looked up by their names.
    if (std::string error; !LoadRecordsOfFiles(PatchFileNamesToVerify(options.Has("store")), error)) return Fail(error);

    // Hashing a large folder takes a while: a progress line on a terminal.
    const bool live = format == "table" && term::IsTerminal(stdout);
    // Made even when nothing is to be drawn: without an Update, Finish below does nothing. JSON
    // output thus stays free of progress text.
    term::ProgressLine line(stdout);
    PatchVerifyResult result = VerifyPatchFiles(options.Has("store"), [&](const std::wstring& path, int number, int total) {
        // Printable comes before Fit so that the width is counted on what is shown. Padding to 40
        // columns keeps the bar in the same place from file to file.
        if (live) line.Update(L"校验 " + term::Fit(term::Printable(path), 40, true), number, total);
    });
    line.Finish();
    int flagResult = 0;
    // Stays 0 without --fix; any other value means the files' flags were not stored, which is
    // reported after the results so that the list is still printed.
    if (options.Has("fix")) flagResult = FixBadPatchFiles(result.bad);
    if (format == "json") PrintJsonString(result);
    else PrintTable(result, options.Has("fix"));
    if (flagResult != 0) Fail("the bad files are removed, but the patch database did not take their flags (see Patchdesk.log)");
    // A successful repair still answers 1: one bad file, removed and flagged, leaves result.bad
    // with one entry. Scripts need a second run to see 0.
    return result.bad.empty() && flagResult == 0 ? 0 : 1;
}
