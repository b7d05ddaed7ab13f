// Brings the library data files up to date from the update server: the index container,
// the version's compressed file list, then every data file whose checksum changed.
// Best effort: whatever fails leaves the files of earlier runs in place.
#include <sys/stat.h>

#include <algorithm>

#include "download/safe_name.h"
#include "download/v_http_download.h"
#include "library/chunk_container.h"
#include "library/file_crc.h"
#include "library/index_ini.h"
#include "library/nuv_patch_library_logic.h"
#include "library/zlib_inflate.h"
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
void Install(const std::wstring& from, const std::wstring& to) {
    platform::MakeSureDirectoryPathExists(to);
    chmod(platform::PathToNative(to).c_str(), 0644);
    if (auto bytes = platform::ReadWholeFile(from)) platform::WriteWholeFile(to, *bytes);
}

}  // namespace

int NuvPatchLibraryLogic::DownLoadFile(const std::wstring& localPath, const std::wstring& url) {
    const std::string path = platform::WideToAnsi(localPath);
    std::string address = platform::WideToAnsi(url);
    NUV_LOG("NuvPatchLibraryLogic::DownLoadFile", 746, "Downloading index or data files");
    NUV_LOG("NuvPatchLibraryLogic::DownLoadFile", 747, "%s", address.c_str());
    platform::MakeSureDirectoryPathExists(localPath);

    std::lock_guard<std::mutex> guard(downloadLock_);
    VHttpDownload downloader;  // no callback, no proxy
    downloader.timeout = 10;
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
    if (DownLoadFile(indexDat, baseUrl_ + L"indexfenu.dat") != 1) return false;
    library::DecodeIndexContainerFile(indexDat, indexTxt);
    platform::DeleteFile(indexDat);

    const std::wstring m0 = platform::GetProfileString(L"info", L"m0", L"", 260, indexTxt);
    const std::wstring p0 = platform::GetProfileString(L"info", L"p0", L"", 260, indexTxt);
    if (!Acceptable(m0, true) || (!p0.empty() && !Acceptable(p0, false))) return false;
    const std::wstring listFile = dataDir + p0 + m0;
    const std::wstring listTxt = dataDir + p0 + L"index.txt";
    if (DownLoadFile(listFile, baseUrl_ + p0 + m0) != 1) return false;
    library::InflateFile(listFile, listTxt);
    platform::DeleteFile(listFile);

    // Sections come out in ascending order of their lower-cased names.
    library::IndexIni list;
    if (library::ReadIndexIni(listTxt, list)) {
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
        if (!Acceptable(e.FN, false) || !Acceptable(e.SFN, true) || !Acceptable(e.RP, false)) continue;
        // Installed under the name the program reads it by: the list's and the index's
        // spellings match without regard to case, and this file system minds case.
        const std::wstring installed = config.ModuleDir() + name;
        auto crc = library::FileCrc32(installed);
        if (crc && std::to_wstring(*crc) == e.C) continue;

        dataFileUpdated_ = true;
        const std::wstring compressed = dataDir + L"fenu/" + e.SFN;
        if (DownLoadFile(compressed, baseUrl_ + e.RP + e.SFN) != 1) continue;
        const std::wstring inflated = dataDir + L"fenu/" + e.FN;
        platform::MakeSureDirectoryPathExists(inflated);
        bool ok = library::InflateFile(compressed, inflated);
        platform::DeleteFile(compressed);
        if (ok) Install(inflated, installed);
    }
    return true;
}
