/*
 * Builds a medium in one folder: it picks catalogue records, lays out the library data files,
 * copies the chosen patch files and ends with a manifest of sizes and SHA-256 values.
 * RunExportCommand sets the order: options and the choice of patches come first, and the medium is
 * touched only once these hold. Exporter then copies file by file and remembers what it wrote.
 * That memory serves twice, to tell this run's files from those of earlier exports and to fill the
 * manifest without reading them again. A patch that fails is reported and the run goes on, while a
 * failure of the library, the folder listing or the manifest ends it.
 */
#include "cli/export_command.h"

#include <cstdio>
#include <map>

#include "cli/catalogue_selection.h"
#include "cli/cli_session.h"
#include "cli/medium.h"
#include "cli/options.h"
#include "cli/record_selection.h"
#include "cli/request_list.h"
#include "cli/run_report.h"
#include "cli/sha256_file.h"
#include "cli/terminal.h"
#include "download/patch_digest.h"
#include "download/patch_file_check.h"
#include "layout.h"
#include "library/nuv_patch_library_logic.h"
#include "patchdb/patch_list.h"
#include "platform/files.h"
#include "platform/sha1_digest.h"
#include "platform/text.h"
#include "shell/nuv_global_config.h"

namespace {

const char kHelp[] =
    "Usage: patchdesk-cli export DIR [--requested | --requests FILE | --all | KBID|URL...]\n"
    "\n"
    "Writes a medium for an installation without a network: DIR/library/ holds the\n"
    "catalogue as the update server publishes it, DIR/patches/ the chosen patch files, and\n"
    "DIR/manifest.json the size and SHA-256 of every file. There, 'patchdesk-cli sync --from\n"
    "DIR' takes the catalogue and 'patchdesk-cli import DIR/patches' the patch files.\n"
    "\n"
    "A patch file is written only when it checks (its size against the catalogue, the SHA-1\n"
    "its name carries against its content); a file already on the medium with the content of\n"
    "the KB folder's is not written again, so an export that broke off goes on where it was.\n"
    "Without a choice of patches only the catalogue is written.\n"
    "\n"
    "  --requested      the downloaded patches the center's endpoints asked for\n"
    "  --requests FILE  the patches of a request list ('patchdesk-cli requests export')\n"
    "  --all            every downloaded patch\n"
    "  KBID|URL         the files of this update, or the file of this download address\n"
    "  --quiet          no progress line\n"
    "  --format text|json\n"
    "                   text (default), or one JSON object on stdout: \"command\", \"exit\",\n"
    "                   \"duration_ms\", \"error\", \"library_files\", \"written\", \"skipped\"\n"
    "                   (already on the medium), \"bytes\" (of the patch files on the\n"
    "                   medium), \"failed\", \"failures\" ([{\"file\",\"reason\"}])\n"
    "  --help           show this text\n"
    "\n"
    "Exit status: 0 the medium is complete, 1 a chosen patch is not downloaded or does not\n"
    "check (the others are written) or the medium cannot be written, 2 wrong usage.\n";

// Marks a copy still in progress. CheckLeftovers removes files with this prefix without looking
// them up, so no finished file may be given such a name.
constexpr wchar_t kPartPrefix[] = L".part-";

// The installed library data files, laid out anew as the update server has them.
bool WriteLibrary(const std::wstring& dir, int& count, std::string& error) {
    // The two lists run in parallel: names[i] is the published name of the file at paths[i].
    std::vector<std::wstring> names, paths;
    NuvPatchLibraryLogic::Instance().GetSourceConfig(names, paths);
    // Compressed as they are read: a library of a million records is not held in memory.
    std::vector<patchlib::DataSource> files;
    for (size_t i = 0; i < names.size(); ++i) {
        // A configured source may not be installed here, so such entries are passed over.
        // Directories are tested separately because opening one for reading can succeed on some
        // systems.
        if (names[i].empty() || !platform::FileOpenable(paths[i]) || platform::IsDirectory(paths[i])) continue;
        files.push_back(patchlib::DataFileOnDisk(platform::WideToUtf8(names[i]), platform::WideToUtf8(paths[i])));
    }
    // With no source at all the run stops here, before an empty library could be laid out on the
    // medium.
    if (files.empty()) {
        error = "no library data file here; run 'patchdesk-cli sync' first";
        return false;
    }
    count = static_cast<int>(files.size());
    return patchlib::LayOutLibrary(files, {}, platform::WideToUtf8(dir + kMediumLibrary), error);
}

// Size and digest of a patch file as it stands on the medium, kept from the moment it was copied
// or compared.
struct Written {
    uint64_t size;
    std::string sha256;
};

// Copies patch files from the KB folder to the medium's patch folder. It keeps references to the
// report and both folders, so these must outlive it. Call Export first, then CheckLeftovers, then
// read WrittenFiles: the second judges by what the first recorded, and may delete files.
class Exporter {
public:
    Exporter(RunReport& report, const platform::Folder& kb, const platform::Folder& patches, bool live)
        : report_(report), kb_(kb), patches_(patches), line_(report.Text()), live_(live) {}

    void Export(const PatchFileRefs& records) {
        for (size_t i = 0; i < records.size(); ++i) {
            if (live_) line_.Update(L"导出 " + term::Fit(term::Printable(records[i]->FileName()), 40, true),
                                    static_cast<long long>(i + 1), static_cast<long long>(records.size()));
            One(*records[i]);
        }
        line_.Finish();
    }

    // Files of earlier exports that this one did not write: each must still be a patch
    // that checks, or it leaves the medium. False when their records cannot be read.
    bool CheckLeftovers(std::string& error) {
        // Works in two passes: first gather the candidates, then look up their records in one go
        // and judge each file. Nothing is removed until the lookup has succeeded, so a database
        // error costs no files.
        std::vector<platform::Folder::Entry> leftovers;
        std::vector<std::wstring> names;
        for (auto& entry : patches_.List(true)) {
            // Names are compared exactly as Export recorded them. Whatever is not a plain file is
            // left alone here.
            if (entry.kind != platform::Folder::EntryKind::File || written_.count(platform::WideToUtf8(entry.name))) continue;
            // A part file belongs to no record, so its name is not looked up, but it still joins
            // the leftovers to be removed.
            if (entry.name.rfind(kPartPrefix, 0) != 0) names.push_back(entry.name);
            leftovers.push_back(std::move(entry));
        }
        PatchFileList records;
        if (!names.empty() && !ReadRecordsOfFiles(names, records, error)) return false;
        // Holds bare pointers into records, which must live as long as the map. Keys are in lower
        // case, so a file whose name differs from the catalogue only in case is still found; of
        // two records with one name the first is kept.
        std::map<std::wstring, PatchFileRecord*> byName;
        for (const auto& record : records) byName.emplace(platform::ToLower(record->FileName()), record.get());
        for (const auto& entry : leftovers) {
            auto it = byName.find(platform::ToLower(entry.name));
            const bool part = entry.name.rfind(kPartPrefix, 0) == 0;
            // Kept only if a record exists and the file passes the check against it. A file the
            // catalogue no longer knows is therefore deleted too, even when its content is intact.
            if (!part && it != byName.end() && CheckPatchFileIn(patches_, entry.name, entry.size, *it->second).Ok()) continue;
            patches_.Remove(entry.name);
            if (!part) term::Print(report_.Text(), term::Printable(entry.name) + L"  不是可用的补丁文件，已从介质删除\n");
        }
        return true;
    }

    const std::map<std::string, Written>& WrittenFiles() const { return written_; }
    // Each record Export takes up raises one of these, except one whose file name this run has
    // already put in place.
    int copied = 0, skipped = 0, failed = 0;

private:
    // Ends the progress line before printing, or the message would land in the middle of it. The
    // run continues with the next record.
    void Failed(const PatchFileRecord& record, const std::wstring& reason) {
        ++failed;
        line_.Finish();
        term::Print(report_.Text(), term::Printable(record.FileName()) + L"  " + reason + L"\n");
        report_.AddFailure(record.FileName(), reason);
    }

    // Brings one patch file onto the medium, or records why not. The cheap comparison with a copy
    // already there comes first, then a copy under the part name, the check and the rename.
    void One(const PatchFileRecord& record) {
        const std::wstring name = record.FileName();
        // Only successes are in written_, so after a failure a second record with the same file
        // name gets its own try.
        if (written_.count(platform::WideToUtf8(name))) return;  // two addresses, one file name
        const auto size = kb_.RegularFileSize(name);
        if (!size) return Failed(record, L"未下载");
        std::string sourceSha;
        uint64_t sourceSize = 0;
        // Sizes are compared before any hashing: if the KB file has 1000 bytes and the medium's
        // 600, no digest is computed and the file is copied anew.
        if (patches_.RegularFileSize(name) == size && Sha256OfFile(kb_, name, sourceSha, sourceSize)) {
            std::string mediumSha;
            uint64_t mediumSize = 0;
            // Equal digests show only that both copies agree; the check shows that they are right.
            // If both hold the same wrong content, control falls through to the copy, which fails
            // its check and gives the reason.
            if (Sha256OfFile(patches_, name, mediumSha, mediumSize) && mediumSha == sourceSha &&
                CheckPatchFileIn(patches_, name, mediumSize, record).Ok()) {
                ++skipped;
                written_[platform::WideToUtf8(name)] = {mediumSize, mediumSha};
                return;
            }
        }
        // Copied under a passing name and checked as written: only a whole, right file
        // takes the patch's name on the medium.
        const std::wstring part = kPartPrefix + name;
        // Clears what a broken-off run may have left under this part name.
        patches_.Remove(part);
        Sha256 sha256;
        platform::Sha1Digest sha1;
        // The SHA-1 is computed only when the file name carries one to compare with; otherwise the
        // check below gets an empty string.
        const bool digestNamed = !DigestInFileName(name).empty();
        uint64_t copiedSize = 0;
        // Both digests and the size are taken from the chunks as they pass, so the source is read
        // once and the figures describe the bytes copied, even if the KB file changed after its
        // size was read.
        const bool copiedOk = patches_.CopyFrom(kb_, name, part, [&](const char* data, size_t n) {
            sha256.Update(data, n);
            if (digestNamed) sha1.Update(data, n);
            copiedSize += n;
        });
        if (!copiedOk) {
            patches_.Remove(part);
            return Failed(record, L"无法写入介质");
        }
        const PatchFileCheck check = CheckPatchFile(record, copiedSize, digestNamed ? sha1.Hex() : std::string());
        if (!check.Ok()) {
            patches_.Remove(part);
            return Failed(record, PatchFileFaultText(check));
        }
        // Until this point a file already on the medium under the final name is untouched, so a
        // failed copy does not cost the earlier one.
        if (!patches_.Replace(part, name)) {
            patches_.Remove(part);
            return Failed(record, L"无法写入介质");
        }
        ++copied;
        // Recorded only after the rename, which keeps names that never reached the medium out of
        // the manifest lookup.
        written_[platform::WideToUtf8(name)] = {copiedSize, sha256.Hex()};
    }

    RunReport& report_;
    const platform::Folder& kb_;
    const platform::Folder& patches_;
    term::ProgressLine line_;
    bool live_;
    // The key is the UTF-8 name without a folder, the same text that follows "patches/" in a
    // manifest path.
    std::map<std::string, Written> written_;  // by file name
};

}  // namespace

// Wrong usage is answered before a report exists; from the report on, every early end goes through
// report.Fail. The exit status is 1 if even one chosen patch failed.
int RunExportCommand(int argc, char** argv) {
    Options options({"format", "requests"}, {"requested", "all", "quiet"});
    if (!options.Parse(argc, argv, 2)) return UsageError("export", options.error());
    if (options.Has("help")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (options.Positional().empty()) return UsageError("export", "name the folder of the medium");
    const std::wstring dir = platform::WithTrailingSlash(platform::Utf8ToWide(options.Positional()[0]));
    // The first positional is the folder, the rest name patches: "export E:/m KB1 KB2" leaves KB1
    // and KB2 here.
    const std::vector<std::string> named(options.Positional().begin() + 1, options.Positional().end());
    // Each way of choosing adds 0 or 1. "--all" with a KBID gives 2 and is refused; a sum of 0 is
    // allowed and exports the catalogue alone.
    if (!named.empty() + options.Has("requested") + options.Has("requests") + options.Has("all") > 1)
        return UsageError("export", "choose the patches one way: --requested, --requests FILE, --all or KBID|URL");
    bool json = false;
    if (std::string error; !ParseReportFormat(options.Value("format").value_or("text"), json, error))
        return UsageError("export", error);
    RunReport report("export", json);
    std::vector<PatchRequest> requests;
    if (std::string error; options.Has("requests") && !ReadRequestList(*options.Value("requests"), requests, error))
        return report.Fail(error);

    CliSession session;
    // The records of the chosen patches alone, looked up in the database.
    patchdb::RowSelection selection{patchdb::RowSelection::kNothing, {}};
    if (options.Has("requests")) {
        patchdb::UrlKeys keys;
        for (const PatchRequest& request : requests) keys.AddUrl(platform::Trim(platform::Utf8ToWide(request.url)));
        if (std::string error; !SelectionOfUrlKeys(keys, selection, error)) return report.Fail(error);
    } else if (!named.empty()) {
        if (std::string error; !SelectionOfNamesAnyCase(named, selection, error)) return report.Fail(error);
    } else if (options.Has("all") || options.Has("requested")) {
        // Both flags load the downloaded rows; the narrower condition of --requested is applied to
        // the records further down.
        selection = patchdb::RowsWithState(kStateDownloaded);
    }
    if (std::string error; !LoadCatalogue(error, selection)) return report.Fail(error);
    PatchFileRefs chosen;
    std::vector<std::wstring> unknown;
    if (options.Has("requests")) {
        // Addresses without a record do not stop the run. They are collected, reported later and
        // counted as failures.
        chosen = RecordsOfRequests(requests, unknown);
    } else if (!named.empty()) {
        const PatchFileRefs all = RecordAddresses(patchdb::PatchList());
        for (const std::string& name : named) {
            PatchFileRefs found = RecordsNamedBy(name, all);
            // Unlike an unknown address in a request list, an unknown name ends the run, and does
            // so before the medium is touched.
            if (found.empty()) return report.Fail("no patch '" + name + "' in the catalogue");
            AppendNew(chosen, found);
        }
    } else {
        for (const auto& record : patchdb::PatchList()) {
            const bool downloaded = record->State & kStateDownloaded;
            // A hidden patch is left out of --requested even if endpoints asked for it, but --all
            // still takes it.
            const bool requested = (record->Category & kCategoryRequested) && !(record->Category & kCategoryHidden);
            if (downloaded && (options.Has("all") || (options.Has("requested") && requested))) chosen.push_back(record.get());
        }
    }

    if (!platform::MakeSureDirectoryPathExists(dir)) return report.Fail("cannot make the folder " + platform::WideToUtf8(dir));
    platform::Folder root = platform::Folder::Open(dir);
    // The library is written by path: a link planted on the medium would carry it elsewhere.
    std::vector<MediumFile> before;
    std::vector<std::string> planted;
    // Must come before the first write below the folder. The file list itself is not used here,
    // only the problems; the first one ends the run.
    ListMedium(root, false, before, planted);
    for (const std::string& problem : planted) return report.Fail("the medium holds what it must not: " + problem);
    platform::Folder patches = root.Sub(kMediumPatches, true);
    if (!patches.IsOpen()) return report.Fail("cannot write the medium " + platform::WideToUtf8(dir));
    int libraryFiles = 0;
    if (std::string error; !WriteLibrary(dir, libraryFiles, error)) return report.Fail(error);

    platform::Folder kb = platform::Folder::Open(NuvGlobalConfig::Instance().KbDir());
    Exporter exporter(report, kb, patches, !options.Has("quiet") && term::IsTerminal(report.Text()));
    for (const std::wstring& url : unknown) {
        term::Print(report.Text(), term::Printable(url) + L"  " + kNotInCatalogue + L"\n");
        report.AddFailure(url, kNotInCatalogue);
    }
    exporter.Export(chosen);
    // Has to follow Export, since it takes every file not recorded there for a leftover, and
    // precede the listing below, which must not name files it deletes.
    if (std::string error; !exporter.CheckLeftovers(error)) return report.Fail(error);

    // The manifest: digests of this run's patch files as they were written, of the rest read now.
    std::vector<MediumFile> files;
    std::vector<std::string> refused;
    ListMedium(root, false, files, refused);
    for (const std::string& problem : refused) return report.Fail("the medium holds what it must not: " + problem);
    int64_t patchBytes = 0;
    const std::string patchPrefix = platform::WideToUtf8(kMediumPatches) + "/";
    for (MediumFile& file : files) {
        const bool isPatch = file.path.rfind(patchPrefix, 0) == 0;
        // For "patches/a.cab" the lookup key is "a.cab". A library file goes straight to end(), so
        // one sharing a patch's name cannot pick up its digest.
        auto it = isPatch ? exporter.WrittenFiles().find(file.path.substr(patchPrefix.size())) : exporter.WrittenFiles().end();
        if (it != exporter.WrittenFiles().end()) {
            file.size = it->second.size;
            file.sha256 = it->second.sha256;
        } else {
            // "library/x.dat" splits into "library/" and "x.dat". Without a slash rfind gives
            // npos, and npos + 1 wraps to 0: the folder part is empty and the whole path is the
            // name.
            const size_t slash = file.path.rfind('/');
            platform::Folder folder = platform::Folder::OpenBelow(dir, platform::Utf8ToWide(file.path.substr(0, slash + 1)), false);
            if (!Sha256OfFile(folder, platform::Utf8ToWide(file.path.substr(slash + 1)), file.sha256, file.size))
                return report.Fail("cannot read back " + platform::WideToUtf8(dir) + file.path);
        }
        // Counts patches kept from earlier exports too, so the sum can exceed what this run
        // copied.
        if (isPatch) patchBytes += static_cast<int64_t>(file.size);
    }
    // Comes last because it describes the files as they finally stand.
    if (!root.WriteFile(kManifestName, ManifestJson(files)))
        return report.Fail("cannot write the manifest of " + platform::WideToUtf8(dir));

    // With 3 files copied, 1 failed and 2 unknown addresses this is 3, and the exit status is 1.
    const int failed = exporter.failed + static_cast<int>(unknown.size());
    term::Print(report.Text(), L"导出完成：补丁文件写入 " + std::to_wstring(exporter.copied) + L" 个，已在介质上 " +
                                   std::to_wstring(exporter.skipped) + L" 个，失败 " + std::to_wstring(failed) +
                                   L" 个；介质上补丁共 " + term::HumanSize(patchBytes) + L"，库文件 " +
                                   std::to_wstring(libraryFiles) + L" 个\n");
    report.Count("library_files", libraryFiles);
    report.Count("written", exporter.copied);
    report.Count("skipped", exporter.skipped);
    report.Count("bytes", patchBytes);
    report.Count("failed", failed);
    return report.Finish(failed ? 1 : 0);
}
