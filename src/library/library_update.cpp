// Brings the library data files up to date from the update server: the index container,
// the version's compressed file list, then every data file whose checksum changed.
// Best effort: whatever fails leaves the files of earlier runs in place.
//
// Another local user may be able to write into the program's folder. Every file of this
// step is reached through an open folder, never through a link planted on the way or in
// the file's place (platform/folder.h).
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <future>
#include <optional>

#include "download/safe_name.h"
#include "download/v_http_download.h"
#include "library/catalogue_document.h"
#include "library/chunk_container.h"
#include "library/file_crc.h"
#include "library/index_ini.h"
#include "library/local_library.h"
#include "library/nuv_patch_library_logic.h"
#include "library/sync_reading.h"
#include "library/zlib_inflate.h"
#include "patchdb/patch_queries.h"
#include "platform/data_folder.h"
#include "platform/debug.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"

namespace {

constexpr char kTag[] = "NuvPatchLibraryLogic::UpdateLibraryFiles";
constexpr wchar_t kDataFolder[] = L"PatchData/";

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

// The folder of `relative` below the data folder, made as needed, and the file's own name; the
// folder is not open when a link stands anywhere on the way.
platform::Folder FolderOf(const std::wstring& relative, std::wstring& name) {
    const size_t slash = relative.rfind(L'/');
    name = slash == std::wstring::npos ? relative : relative.substr(slash + 1);
    const std::wstring sub = slash == std::wstring::npos ? std::wstring() : relative.substr(0, slash + 1);
    platform::Folder folder = platform::Folder::OpenBelow(NuvGlobalConfig::Instance().DataDir(), sub, true);
    if (!folder.IsOpen())
        NUV_LOG(kTag, __LINE__, "Refused the folder %s: missing, or a link",
                platform::WideToAnsi(NuvGlobalConfig::Instance().DataDir() + sub).c_str());
    return folder;
}

// The size the file list declares for a data file; none for a list published before lists
// carried sizes, or one that is not a plain decimal number of bytes.
std::optional<uint64_t> DeclaredSize(const std::wstring& text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    uint64_t size = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return std::nullopt;
        size = size * 10 + static_cast<uint64_t>(c - L'0');
    }
    return size;
}

// The path by which the downloader reaches `name` inside the open folder: the folder is
// the one already opened, whatever its path leads to by now.
std::string PathInside(const platform::Folder& folder, const std::wstring& name) {
    return "/proc/self/fd/" + std::to_string(folder.Fd()) + "/" + platform::WideToAnsi(name);
}

}  // namespace

// A new data file (`fromName` in `from`; `source` names it for the log; `installed` is relative
// to the data folder) replaces the installed one only when its catalogue reads: one that does
// not decode or parse would be read as empty and take its records with it. Before the
// first file of a run is replaced, the database learns that a merge is due.
bool NuvPatchLibraryLogic::InstallDataFile(const platform::Folder& from, const std::wstring& fromName,
                                           const std::wstring& source, const std::wstring& installed, size_t listIndex) {
    // Parsed through the descriptor of the file as it was inflated, never through a link
    // planted in its place.
    std::unique_ptr<library::CatalogueDocument> doc;
    if (const int fd = from.OpenRegular(fromName); fd >= 0) {
        doc = library::ParseCatalogueFile(L"/proc/self/fd/" + std::to_wstring(fd), source);
        close(fd);
    }
    // The copy that replaces the installed file is made while the new one is checked; it
    // takes the installed file's place only after. Replaced whole through a new file, so a
    // reader never sees half of it and a link in its place is replaced itself. The checksum
    // is taken of the bytes as they are copied.
    struct StagedCopy {
        platform::Folder to;
        std::wstring name, temp;
        uLong crc = crc32(0, nullptr, 0);
        std::future<bool> made;
        bool placed = false;
        ~StagedCopy() {
            if (made.valid()) made.wait();
            if (!placed && to.IsOpen()) to.Remove(temp);
        }
    } copy;
    if (doc) {
        copy.to = FolderOf(installed, copy.name);
        copy.temp = copy.name + L".installing";
        copy.made = std::async(std::launch::async | std::launch::deferred, [&copy, &from, &fromName] {
            const auto sum = [&copy](const char* bytes, size_t size) {
                copy.crc = crc32(copy.crc, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(size));
            };
            return copy.to.IsOpen() && copy.to.Remove(copy.temp) && copy.to.CopyFrom(from, fromName, copy.temp, sum);
        });
    }
    // Checked whole now: the reading that follows would find a broken part only after the
    // installed file had been replaced. A synchronization reads the file here, which checks it.
    bool readNow = false;
    if (doc && reading_) {
        switch (reading_->ReadNew(listIndex, doc)) {
            case library::SyncReading::Outcome::Read:
                readNow = true;
                break;
            case library::SyncReading::Outcome::Broken:
                doc.reset();
                break;
            case library::SyncReading::Outcome::Unavailable:
                break;
        }
    }
    if (doc && !readNow && !doc->EveryPartParses()) doc.reset();
    if (!doc && !readNow) {
        NUV_LOG(kTag, __LINE__, "Data file %s does not read as a catalogue; the installed one stays",
                platform::WideToAnsi(source).c_str());
        return false;
    }
    // Read but not installed, the file would stand in the reading for the installed one.
    struct Unread {
        library::SyncReading* reading;
        bool installed = false;
        ~Unread() {
            if (reading && !installed) reading->Spoil();
        }
    } unread{readNow ? reading_ : nullptr};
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
    // The new file is writable by its owner.
    if (!copy.made.get() || !copy.to.SetMode(copy.temp, platform::NewFileMode()) || !copy.to.Replace(copy.temp, copy.name)) {
        NUV_LOG(kTag, __LINE__, "Cannot install %s", platform::WideToAnsi(installed).c_str());
        return false;
    }
    copy.placed = true;
    // The catalogue read of this run takes the document as it is, not the file again.
    const std::wstring path = NuvGlobalConfig::Instance().DataDir() + installed;
    installedCrcs_[path] = static_cast<uint32_t>(copy.crc);
    if (doc) installedDocs_[path] = std::move(doc);
    unread.installed = true;
    return true;
}

int NuvPatchLibraryLogic::DownLoadFile(const std::wstring& localPath, const std::wstring& url, int64_t maxBytes) {
    const std::string path = platform::WideToAnsi(localPath);
    std::string address = platform::WideToAnsi(url);
    NUV_LOG("NuvPatchLibraryLogic::DownLoadFile", 746, "Downloading index or data files");
    NUV_LOG("NuvPatchLibraryLogic::DownLoadFile", 747, "%s", address.c_str());
    // The library's files all lie below the program's folder.
    const std::wstring& dataDir = NuvGlobalConfig::Instance().DataDir();
    if (localPath.compare(0, dataDir.size(), dataDir) != 0) return 0;
    std::wstring name;
    platform::Folder folder = FolderOf(localPath.substr(dataDir.size()), name);
    // Whatever has the name goes first: a link there is removed, not written through.
    if (!folder.IsOpen() || !folder.Remove(name)) return 0;

    std::lock_guard<std::mutex> guard(downloadLock_);
    if (library::IsLocalLibraryUrl(url)) {
        // A carried medium: the same file, read from below the medium's library folder.
        auto bytes = library::ReadLocalLibraryFile(baseUrl_, url, maxBytes > 0 ? maxBytes : limits_.dataBytes);
        return bytes && folder.WriteFile(name, *bytes) ? 1 : 0;
    }
    VHttpDownload downloader;  // no callback
    // The configured proxy: where it is the only way out, the probe would pass through it
    // and the files fail without it.
    ApplyNetOptions(netOptions_.Current(), downloader);
    downloader.attempts = 1;
    downloader.timeout = 10;
    downloader.maxSeconds = limits_.fileSeconds;
    downloader.maxBytes = maxBytes > 0 ? maxBytes : limits_.dataBytes;
    downloader.plainHeaders = false;  // "Connection: close"
    int result = downloader.Download(PathInside(folder, name), address);
    downloader.plainHeaders = true;
    return result;
}

bool NuvPatchLibraryLogic::UpdateLibraryFiles(const std::vector<std::wstring>& names) {
    const auto& config = NuvGlobalConfig::Instance();
    if (baseUrl_.empty()) ReadBaseUrl();
    pendingMergeRecorded_ = false;
    installedDocs_.clear();
    installedCrcs_.clear();
    auto fail = [this] {
        NoteFailure(SyncFailure::LibraryFiles);
        return false;
    };

    // The index container, decoded into the text that names the version's file list.
    std::wstring name;
    platform::Folder data = FolderOf(std::wstring(kDataFolder) + L"indexfenu.dat", name);
    const std::wstring indexDat = config.DataDir() + kDataFolder + L"indexfenu.dat";
    if (DownLoadFile(indexDat, baseUrl_ + L"indexfenu.dat", limits_.indexBytes) != 1 || !data.IsOpen()) return fail();
    std::string indexText;
    auto container = data.ReadFile(L"indexfenu.dat");
    const bool decoded = container && library::DecodeIndexText(*container, indexText);
    data.WriteFile(L"indexfenu.txt", indexText);
    data.Remove(L"indexfenu.dat");
    if (!decoded) NoteFailure(SyncFailure::LibraryFiles);

    const std::wstring indexTxt = config.DataDir() + kDataFolder + L"indexfenu.txt";
    const std::wstring m0 = platform::GetProfileString(L"info", L"m0", L"", 260, indexTxt);
    const std::wstring p0 = platform::GetProfileString(L"info", L"p0", L"", 260, indexTxt);
    if (!Acceptable(m0, true) || (!p0.empty() && !Acceptable(p0, false))) return fail();

    // The file list. A list that does not inflate leaves the one of an earlier run.
    platform::Folder listFolder = FolderOf(kDataFolder + p0 + m0, name);
    if (DownLoadFile(config.DataDir() + kDataFolder + p0 + m0, baseUrl_ + p0 + m0, limits_.indexBytes) != 1 ||
        !listFolder.IsOpen())
        return fail();
    std::string listText;
    auto compressedList = listFolder.ReadFile(m0);
    if (compressedList && library::InflateLogged(*compressedList, listText, config.DataDir() + kDataFolder + p0 + m0))
        listFolder.WriteFile(L"index.txt", listText);
    else
        NoteFailure(SyncFailure::LibraryFiles);
    listFolder.Remove(m0);

    // Sections come out in ascending order of their lower-cased names.
    library::IndexIni list;
    auto storedList = listFolder.ReadFile(L"index.txt");
    if (!storedList || !library::ParseIndexIni(*storedList, list)) {
        NoteFailure(SyncFailure::LibraryFiles);
    } else {
        for (const auto& [section, values] : list) {
            LibraryIndexEntry entry{Value(values, L"fn"), Value(values, L"c"), Value(values, L"sfn"),
                                    L"fenu/" + Value(values, L"rp"), Value(values, L"s")};
            if (!entry.FN.empty() && !entry.C.empty() && !entry.SFN.empty()) indexEntries_.push_back(entry);
        }
    }

    for (size_t index = 0; index < names.size(); ++index) {
        const std::wstring& wanted = names[index];
        // The earliest entry of that name, also among those of earlier runs.
        auto found = std::find_if(indexEntries_.begin(), indexEntries_.end(),
                                  [&wanted](const LibraryIndexEntry& e) { return platform::EqualsNoCase(e.FN, wanted); });
        if (found == indexEntries_.end()) continue;
        const LibraryIndexEntry& e = *found;
        if (!Acceptable(e.FN, false) || !Acceptable(e.SFN, true) || !Acceptable(e.RP, false)) {
            NoteFailure(SyncFailure::LibraryFiles);
            continue;
        }
        // Installed under the name the program reads it by: the list's and the index's
        // spellings match without regard to case, and this file system minds case. An
        // installed file that is a link is replaced, whatever it points at.
        const std::wstring installed = config.DataDir() + wanted;
        std::wstring installedName;
        platform::Folder installedFolder = FolderOf(wanted, installedName);
        auto crc = installedFolder.IsOpen() && installedFolder.IsRegularFile(installedName)
                       ? crcCache_.Crc(installed) : std::nullopt;
        if (crc && std::to_wstring(*crc) == e.C) {
            installedCrcs_[installed] = *crc;
            continue;
        }

        dataFileUpdated_ = true;
        // The run will read: the catalogue's side of it is made while the file downloads.
        if (reading_) reading_->Begin();
        const std::wstring fenu = std::wstring(kDataFolder) + L"fenu/";
        platform::Folder fenuFolder = FolderOf(fenu + e.SFN, name);
        if (DownLoadFile(config.DataDir() + fenu + e.SFN, baseUrl_ + e.RP + e.SFN) != 1 || !fenuFolder.IsOpen()) {
            NoteFailure(SyncFailure::LibraryFiles);
            continue;
        }
        // Inflated to disk as it is read, no further than the list says the file holds.
        std::wstring inflatedName;
        platform::Folder inflatedFolder = FolderOf(fenu + e.FN, inflatedName);
        const bool inflated = inflatedFolder.IsOpen() &&
                              library::InflateInto(fenuFolder, e.SFN, inflatedFolder, inflatedName, DeclaredSize(e.S),
                                                   config.DataDir() + fenu + e.SFN);
        fenuFolder.Remove(e.SFN);
        if (!inflated || !InstallDataFile(inflatedFolder, inflatedName, config.DataDir() + fenu + e.FN, wanted, index))
            NoteFailure(SyncFailure::LibraryFiles);
    }
    platform::KillPoint("library-files-installed");
    return true;
}
