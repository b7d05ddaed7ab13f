// Full synchronization: makes the local catalogue match the library data files. Patch files
// the library no longer lists are deleted, new ones inserted, and new ones the center had
// asked for in vain before are marked as requested. Existing records are never changed.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "download/nuv_patch_update_callback.h"
#include "library/catalogue_read.h"
#include "library/file_crc.h"
#include "library/nuv_patch_library_logic.h"
#include "library/sync_reading.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "platform/files.h"
#include "platform/text.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"

namespace {

constexpr char kTag[] = "NuvPatchLibraryLogic::SynchronFullPatch";

// A name and a checksum per data file, in list order ("-" for a file that is not there).
std::string StampOf(const std::vector<std::pair<std::wstring, std::optional<uint32_t>>>& files) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    auto mix = [&h](std::string_view bytes) {
        for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    };
    for (const auto& [path, crc] : files) {
        mix(platform::WideToUtf8(path));
        mix(crc ? ":" + std::to_string(*crc) + ";" : std::string(":-;"));
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

}  // namespace

void NuvPatchLibraryLogic::ReadBaseUrl() {
    baseUrl_ = libraryUrl_.empty() ? NuvGlobalConfig::Instance().GetLibraryUrl() : platform::WithTrailingSlash(libraryUrl_);
}

bool NuvPatchLibraryLogic::GetSourceConfig(std::vector<std::wstring>& names, std::vector<std::wstring>& paths) {
    ReadBaseUrl();
    const std::wstring list = NuvGlobalConfig::Instance().GetLibraryList();
    const std::wstring& dir = NuvGlobalConfig::Instance().DataDir();
    // Every part is a name, an empty last part and the whole of an empty list included.
    size_t start = 0;
    for (;;) {
        size_t end = list.find(L'$', start);
        names.push_back(list.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        paths.push_back(dir + names.back());
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    if (paths.empty()) return false;
    NUV_LOG("NuvPatchLibraryLogic::GetSourceConfig", 664, "Get config %d element(s)", static_cast<int>(names.size()));
    return true;
}

bool NuvPatchLibraryLogic::ReadDataFiles(library::SyncReading& reading) {
    bool readable = true;
    progress_.current = 0;
    const std::vector<std::wstring>& paths = reading.Paths();
    progress_.total = static_cast<int32_t>(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        ++progress_.current;
        Raise(kSynReadingDataFile);
        // A file installed in this run without being read then was parsed when it was checked.
        std::unique_ptr<library::CatalogueDocument> doc;
        if (auto it = installedDocs_.find(paths[i]); it != installedDocs_.end()) doc = std::move(it->second);
        if (!reading.Read(i, std::move(doc))) readable = false;
    }
    installedDocs_.clear();
    return readable;
}

std::string NuvPatchLibraryLogic::DataFilesStamp(const std::vector<std::wstring>& paths) {
    std::vector<std::pair<std::wstring, std::optional<uint32_t>>> files;
    for (const auto& path : paths) {
        std::optional<uint32_t> crc;
        if (auto it = installedCrcs_.find(path); it != installedCrcs_.end()) {
            crc = it->second;
            crcCache_.Remember(path, *crc);  // the next run need not read the new file
        } else if (platform::PathExists(path)) {
            crc = crcCache_.Crc(path);
            if (!crc) return {};  // there but unreadable: no shortcut
        }
        files.emplace_back(path, crc);
    }
    return StampOf(files);
}

int NuvPatchLibraryLogic::SynchronFullPatch() {
    const std::wstring& db = NuvGlobalConfig::Instance().LocalDbPath();
    NUV_LOG(kTag, 64, "Acquiring local library.");
    Raise(kSynReadingLocal);
    // The catalogue is read only when the data files must be: with a million records that
    // reading costs more than all the rest of a run that finds nothing changed.
    PatchFileList& patches = patchdb::PatchList();
    // Read or not, a list this run leaves unread is read from the database at its next use.
    struct DeferUnread {
        PatchFileList& patches;
        bool unread;
        ~DeferUnread() {
            if (unread && patches.empty()) patchdb::DeferPatchList();
        }
    } deferUnread{patches, patches.empty()};
    int64_t rows = 0;
    const bool counted = patchdb::CountCatalogueRows(db, rows) == patchdb::kResultOk;
    if (!counted) NoteFailure(SyncFailure::Database);
    const size_t catalogueSize = patches.empty() ? static_cast<size_t>(rows) : patches.size();
    NUV_LOG(kTag, 67, "Get %d local patch(s).", static_cast<int>(catalogueSize));

    Raise(kSynReadingConfig);
    std::vector<std::wstring> names, paths;
    if (!GetSourceConfig(names, paths)) {
        NUV_LOG(kTag, 74, "GetSourceConfig error!");
        NoteFailure(SyncFailure::LibraryFiles);
        return 2;
    }
    Raise(kSynUpdatingFiles);
    if (std::string text; patchdb::GetDataFileChecksums(db, text)) crcCache_.Load(text);
    // A catalogue in memory is merged there too; else only its URLs are read, and the
    // merge changes the database alone.
    library::SyncReading reading(deferUnread.unread ? nullptr : &patches, db, paths);
    reading_ = &reading;
    struct Detach {
        library::SyncReading*& reading;
        ~Detach() { reading = nullptr; }
    } detach{reading_};
    UpdateLibraryFiles(names);

    // Data files that are still those last read whole list as many URLs as then: when that
    // is the catalogue's size and nothing waits to be merged, they need not be read.
    const std::string stamp = DataFilesStamp(paths);
    if (crcCache_.Changed()) patchdb::SetDataFileChecksums(db, crcCache_.Save());
    std::string stored;
    bool pending = false;
    bool pendingRead = false;
    if (!dataFileUpdated_ && !stamp.empty() && counted && patchdb::GetCatalogueStamp(db, stored) &&
        stored == stamp + " " + std::to_string(catalogueSize)) {
        patchdb::GetPendingMerge(db, pending);
        pendingRead = true;
        if (!pending) {
            progress_.current = 0;
            progress_.total = static_cast<int32_t>(paths.size());
            for (size_t i = 0; i < paths.size(); ++i) {
                ++progress_.current;
                Raise(kSynReadingDataFile);
            }
            installedDocs_.clear();
            Raise(kSynComparing);
            NUV_LOG(kTag, 102, "the size of new PatchList is equal to old.");
            return 0;
        }
    }

    if (!reading.UrlsRead()) NoteFailure(SyncFailure::Database);
    const bool readable = ReadDataFiles(reading);
    library::CatalogueRead& fresh = reading.Reading();
    Raise(kSynComparing);
    // The records of a data file that exists but does not read are unknown, not gone.
    if (!readable) {
        NoteFailure(SyncFailure::LibraryFiles);
        return 0;
    }
    if (!stamp.empty()) {
        const std::string record = stamp + " " + std::to_string(fresh.UrlCount());
        if (record != stored) patchdb::SetCatalogueStamp(db, record);
    }

    // A run stopped after installing new data files left its merge to this one.
    if (!pendingRead) patchdb::GetPendingMerge(db, pending);
    if (pending && !dataFileUpdated_) NUV_LOG(kTag, __LINE__, "Finishing the merge of data files installed earlier.");

    // A library that shrank to 60 % or less is taken for a broken one; one of equal size
    // is taken for unchanged unless a data file was replaced in this process.
    const size_t n = fresh.UrlCount(), o = reading.ExistingCount();
    if (n == o && !dataFileUpdated_ && !pending) {
        NUV_LOG(kTag, 102, "the size of new PatchList is equal to old.");
        return 0;
    }
    if (n != o && n <= static_cast<size_t>(static_cast<double>(o) * 0.6)) {
        NUV_LOG(kTag, 107, "the size of new PatchList is exception.");
        NoteFailure(SyncFailure::LibraryFiles);
        return 0;
    }
    if (MergeCatalogue(deferUnread.unread ? nullptr : &patches, reading.StoredUrls(), fresh) != patchdb::kResultOk) {
        // The next run merges again, also when the sizes then look unchanged.
        if (!pending) patchdb::SetPendingMerge(db, true);
        NoteFailure(SyncFailure::Merge);
    } else if (pending && patchdb::SetPendingMerge(db, false) != patchdb::kResultOk) {
        NoteFailure(SyncFailure::Merge);
    } else {
        NuvGlobalConfig::Instance().WriteSynDate();
    }
    return 0;
}

// Steps 8 to 14 of the merge; the first database failure, or 0. A failure does not stop
// the merge: memory follows the library and the database catches up on a later run.
int NuvPatchLibraryLogic::MergeCatalogue(PatchFileList* patches, const std::vector<std::string>& storedUrls,
                                         library::CatalogueRead& fresh) {
    const std::wstring& db = NuvGlobalConfig::Instance().LocalDbPath();
    int result = patchdb::kResultOk;
    auto note = [&result](int r) {
        if (result == patchdb::kResultOk) result = r;
    };

    // Expiry: records whose URL the library no longer lists, compared without regard to case.
    const std::vector<bool>& kept = fresh.Kept();
    PatchFileList expired;
    if (patches) {
        PatchFileList stay;
        stay.reserve(patches->size());
        for (size_t i = 0; i < patches->size(); ++i) (kept[i] ? stay : expired).push_back(std::move((*patches)[i]));
        *patches = std::move(stay);
    } else {
        for (size_t i = 0; i < storedUrls.size(); ++i) {
            if (kept[i]) continue;
            expired.push_back(std::make_unique<PatchFileRecord>());
            expired.back()->DownURL = AnsiText::FromAnsi(storedUrls[i]);
        }
    }
    NUV_LOG(kTag, 131, "expiredPatchList.size() = %d", static_cast<int>(expired.size()));
    note(patchdb::DelPatchFromDB(db, std::move(expired)));

    // Difference: the records built for URLs the catalogue does not have yet.
    PatchFileList diff = fresh.TakeNewRecords();

    // Requested URLs the catalogue now learns: the first equal one, without regard to case.
    std::vector<std::wstring> unknown, resolved;
    patchdb::GetUnknownUrls(db, unknown);
    std::unordered_map<std::string, size_t> firstUnknown;
    for (size_t i = 0; i < unknown.size(); ++i) firstUnknown.emplace(FoldKey(unknown[i]), i);
    for (auto& r : diff) {
        auto it = firstUnknown.find(FoldKey(r->DownURL.Ansi()));
        if (it == firstUnknown.end()) continue;
        r->Category |= kCategoryRequested;
        resolved.push_back(unknown[it->second]);
    }
    NUV_LOG(kTag, 175, "diffPatchList.size() = %d", static_cast<int>(diff.size()));

    note(patchdb::AddNewPath2DB(db, diff, Progress()));
    if (patches) {
        for (auto& r : diff) patches->push_back(std::move(r));
        patchdb::PatchListChanged();
    }
    note(patchdb::RemoveUnknownUrl(db, resolved, Progress()));
    return result;
}
