// Brings the library data files up to date from the update server: the index container,
// the version's compressed file list, then every data file whose checksum changed.
// Best effort: whatever fails leaves the files of earlier runs in place.
#include <sys/stat.h>

#include <algorithm>

#include "download/safe_name.h"
#include "download/v_http_download.h"
#include "library/catalogue_document.h"
#include "library/chunk_container.h"
#include "library/file_crc.h"
#include "library/index_ini.h"
#include "library/nuv_patch_library_logic.h"
#include "library/zlib_inflate.h"
#include "patchdb/patch_queries.h"
#include "platform/debug.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"

namespace {

constexpr char kTag[] = "NuvPatchLibraryLogic::UpdateLibraryFiles";

std::wstring Value(const library::IndexIniSection& section, const wchar_t* key) {
    auto it = section.find(key);
    return it == section.end() ? std::wstring() : it->second;
}

// Names that come from the server must stay inside the folder they are put in.
bool Acceptable(const std::wstring& name, bool plainName) {
    const std::string ansi = platform::WideToAnsi(name);
    if (plainName ? IsSafeFileName(ansi) : IsSafeRelativePath(ansi)) return true;
    NUV_LOG(kTag, __LINE__, "Refused unsafe name from the update server: %s", ansi.c_str());
    return false;
}

// Copies the inflated data file over the installed one; the installed file is replaced
// whole, so a reader never sees half of it.
bool Install(const std::wstring& from, const std::wstring& to) {
    platform::MakeSureDirectoryPathExists(to);
    chmod(platform::PathToNative(to).c_str(), 0644);
    auto bytes = platform::ReadWholeFile(from);
    return bytes && platform::WriteWholeFile(to, *bytes);
}

}  // namespace

// A new data file replaces the installed one only when its catalogue reads: one that does
// not decode or parse would be read as empty and take its records with it. Before the
// first file of a run is replaced, the database learns that a merge is due.
bool NuvPatchLibraryLogic::InstallDataFile(const std::wstring& inflated, const std::wstring& installed) {
    TiXmlDocument doc;
    if (!library::ParseCatalogueFile(inflated, doc)) {
        NUV_LOG(kTag, __LINE__, "Data file %s does not read as a catalogue; the installed one stays",
                platform::WideToAnsi(inflated).c_str());
        return false;
    }
    doc.Clear();
    if (!pendingMergeRecorded_) {
        // Without a database there is nothing to fall behind: the next run fills a new one.
        const int recorded = patchdb::SetPendingMerge(NuvGlobalConfig::Instance().LocalDbPath(), true);
        if (recorded != patchdb::kResultOk && recorded != patchdb::kResultFileNotFound) {
            // Installed without the record, a file would look current to the next run
            // while its catalogue never reached the database.
            NUV_LOG(kTag, __LINE__, "Cannot record the pending merge; the installed data files stay");
            NoteFailure(SyncFailure::Database);
            return false;
        }
        pendingMergeRecorded_ = true;
    }
    if (!Install(inflated, installed)) {
        NUV_LOG(kTag, __LINE__, "Cannot install %s", platform::WideToAnsi(installed).c_str());
        return false;
    }
    return true;
}

int NuvPatchLibraryLogic::DownLoadFile(const std::wstring& localPath, const std::wstring& url, int64_t maxBytes) {
    const std::string path = platform::WideToAnsi(localPath);
    std::string address = platform::WideToAnsi(url);
    NUV_LOG("NuvPatchLibraryLogic::DownLoadFile", 746, "Downloading index or data files");
    NUV_LOG("NuvPatchLibraryLogic::DownLoadFile", 747, "%s", address.c_str());
    platform::MakeSureDirectoryPathExists(localPath);

    std::lock_guard<std::mutex> guard(downloadLock_);
    VHttpDownload downloader;  // no callback
    // The configured proxy: where it is the only way out, the probe would pass through it
    // and the files fail without it.
    ApplyNetOptions(netOptions_.Current(), downloader);
    downloader.attempts = 1;
    downloader.timeout = 10;
    downloader.maxSeconds = limits_.fileSeconds;
    downloader.maxBytes = maxBytes > 0 ? maxBytes : limits_.dataBytes;
    downloader.plainHeaders = false;  // "Connection: close"
    int result = downloader.Download(path, address);
    downloader.plainHeaders = true;
    return result;
}

bool NuvPatchLibraryLogic::UpdateLibraryFiles(const std::vector<std::wstring>& names) {
    const auto& config = NuvGlobalConfig::Instance();
    const std::wstring dataDir = config.PatchDataDir();
    if (baseUrl_.empty()) ReadBaseUrl();

    const std::wstring indexDat = dataDir + L"indexfenu.dat", indexTxt = dataDir + L"indexfenu.txt";
    pendingMergeRecorded_ = false;
    if (DownLoadFile(indexDat, baseUrl_ + L"indexfenu.dat", limits_.indexBytes) != 1) {
        NoteFailure(SyncFailure::LibraryFiles);
        return false;
    }
    if (!library::DecodeIndexContainerFile(indexDat, indexTxt)) NoteFailure(SyncFailure::LibraryFiles);
    platform::DeleteFile(indexDat);

    const std::wstring m0 = platform::GetProfileString(L"info", L"m0", L"", 260, indexTxt);
    const std::wstring p0 = platform::GetProfileString(L"info", L"p0", L"", 260, indexTxt);
    if (!Acceptable(m0, true) || (!p0.empty() && !Acceptable(p0, false))) {
        NoteFailure(SyncFailure::LibraryFiles);
        return false;
    }
    const std::wstring listFile = dataDir + p0 + m0;
    const std::wstring listTxt = dataDir + p0 + L"index.txt";
    if (DownLoadFile(listFile, baseUrl_ + p0 + m0, limits_.indexBytes) != 1) {
        NoteFailure(SyncFailure::LibraryFiles);
        return false;
    }
    if (!library::InflateFile(listFile, listTxt)) NoteFailure(SyncFailure::LibraryFiles);
    platform::DeleteFile(listFile);

    // Sections come out in ascending order of their lower-cased names.
    library::IndexIni list;
    if (!library::ReadIndexIni(listTxt, list)) {
        NoteFailure(SyncFailure::LibraryFiles);
    } else {
        for (const auto& [name, section] : list) {
            LibraryIndexEntry entry{Value(section, L"fn"), Value(section, L"c"), Value(section, L"sfn"),
                                    L"fenu/" + Value(section, L"rp")};
            if (!entry.FN.empty() && !entry.C.empty() && !entry.SFN.empty()) indexEntries_.push_back(entry);
        }
    }

    for (const auto& name : names) {
        // The earliest entry of that name, also among those of earlier runs.
        auto found = std::find_if(indexEntries_.begin(), indexEntries_.end(),
                                  [&name](const LibraryIndexEntry& e) { return platform::EqualsNoCase(e.FN, name); });
        if (found == indexEntries_.end()) continue;
        const LibraryIndexEntry& e = *found;
        if (!Acceptable(e.FN, false) || !Acceptable(e.SFN, true) || !Acceptable(e.RP, false)) {
            NoteFailure(SyncFailure::LibraryFiles);
            continue;
        }
        // Installed under the name the program reads it by: the list's and the index's
        // spellings match without regard to case, and this file system minds case.
        const std::wstring installed = config.ModuleDir() + name;
        auto crc = library::FileCrc32(installed);
        if (crc && std::to_wstring(*crc) == e.C) continue;

        dataFileUpdated_ = true;
        const std::wstring compressed = dataDir + L"fenu/" + e.SFN;
        if (DownLoadFile(compressed, baseUrl_ + e.RP + e.SFN) != 1) {
            NoteFailure(SyncFailure::LibraryFiles);
            continue;
        }
        const std::wstring inflated = dataDir + L"fenu/" + e.FN;
        platform::MakeSureDirectoryPathExists(inflated);
        bool ok = library::InflateFile(compressed, inflated);
        platform::DeleteFile(compressed);
        if (!ok || !InstallDataFile(inflated, installed)) NoteFailure(SyncFailure::LibraryFiles);
    }
    platform::KillPoint("library-files-installed");
    return true;
}
