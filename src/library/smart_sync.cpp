// Smart synchronization: the download URLs endpoints asked for, read from the center's
// database, less those whose files the center's store already holds, marked in the catalogue.
#include <algorithm>
#include <unordered_set>

#include "library/nuv_patch_library_logic.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "platform/files.h"
#include "platform/text.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"

// Returns 0 without raising a status when no center is configured. Otherwise a failure to read the
// center's URLs is noted, raised and returned before any record is marked.
int NuvPatchLibraryLogic::SynchronSmartPatch() {
    const auto& config = NuvGlobalConfig::Instance();
    if (config.CenterDatPath().empty()) return 0;
    constexpr char kTag[] = "NuvPatchLibraryLogic::SynchronSmartPatch";
    NUV_LOG(kTag, 191, "Acquiring local library.");
    Raise(kSynReadingLocal);
    // Counted, not read: the requests find their records through the database's indexes.
    size_t size = patchdb::PatchList().size();
    // With no records in memory the database rows are counted instead. If that fails too, size
    // stays 0 and the run goes on, since the number is only logged and reported.
    if (int64_t rows = 0; size == 0 && patchdb::CountCatalogueRows(config.LocalDbPath(), rows) == patchdb::kResultOk)
        size = static_cast<size_t>(rows);
    NUV_LOG(kTag, 194, "Get %d local patch(s).", static_cast<int>(size));
    // Set before the status is raised, because Raise hands the callback a pointer to progress_.
    progress_.total = static_cast<int32_t>(size);
    Raise(kSynLocalRead);

    Raise(kSynReadingSmart);
    std::vector<std::wstring> urls;
    int result = GetDownUrlsFromSCDB(urls);
    FilterStoredUrls(urls);
    if (result != 0) {
        NoteFailure(SyncFailure::CenterDatabase);
        Raise(kSynSmartFailed);
        return result;
    }
    NUV_LOG(kTag, 203, "Get %d sc patch(s).", static_cast<int>(urls.size()));
    progress_.total = static_cast<int32_t>(urls.size());
    Raise(kSynSmartRead);
    patchdb::SetSmartFlag(config.LocalDbPath(), urls, Progress());
    return 0;
}

void NuvPatchLibraryLogic::FilterStoredUrls(std::vector<std::wstring>& urls) {
    std::unordered_set<std::wstring> stored;
    for (auto& name : platform::ListFileNamesRecursive(NuvGlobalConfig::Instance().LocalKbDir()))
        stored.insert(platform::ToLower(name));
    // With no stored names there is nothing to compare, so the list stays as it is.
    if (stored.empty()) return;
    urls.erase(std::remove_if(urls.begin(), urls.end(),
                              [&](const std::wstring& url) {
                                  // Only file names are compared, in lower case on both sides: a
                                  // URL ending in KB1.EXE is dropped when the listing of the store
                                  // holds kb1.exe, in whatever subfolder.
                                  return stored.count(platform::ToLower(FileNameFromUrl(url))) > 0;
                              }),
               urls.end());
}
