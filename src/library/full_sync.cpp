// Full synchronization: makes the local catalogue match the library data files. Patch files
// the library no longer lists are deleted, new ones inserted, and new ones the center had
// asked for in vain before are marked as requested. Existing records are never changed.
#include <algorithm>
#include <unordered_set>

#include "download/nuv_patch_update_callback.h"
#include "library/nuv_patch_library_logic.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "platform/files.h"
#include "platform/text.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"

namespace {

constexpr char kTag[] = "NuvPatchLibraryLogic::SynchronFullPatch";

std::unordered_set<std::wstring> LowerUrls(const PatchFileList& records) {
    std::unordered_set<std::wstring> urls;
    urls.reserve(records.size());
    for (const auto& r : records) urls.insert(platform::ToLower(r->DownURL));
    return urls;
}

}  // namespace

void NuvPatchLibraryLogic::ReadBaseUrl() { baseUrl_ = NuvGlobalConfig::Instance().GetLibraryUrl(); }

bool NuvPatchLibraryLogic::GetSourceConfig(std::vector<std::wstring>& names, std::vector<std::wstring>& paths) {
    ReadBaseUrl();
    const std::wstring list = NuvGlobalConfig::Instance().GetLibraryList();
    const std::wstring& dir = NuvGlobalConfig::Instance().ModuleDir();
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

int NuvPatchLibraryLogic::SynchronFullPatch() {
    const std::wstring& db = NuvGlobalConfig::Instance().LocalDbPath();
    NUV_LOG(kTag, 64, "Acquiring local library.");
    Raise(kSynReadingLocal);
    PatchFileList& patches = patchdb::PatchList();
    if (patches.empty() && patchdb::GetPatchListFromLocalDB(db) != patchdb::kResultOk) NoteFailure(SyncFailure::Database);
    NUV_LOG(kTag, 67, "Get %d local patch(s).", static_cast<int>(patches.size()));

    Raise(kSynReadingConfig);
    std::vector<std::wstring> names, paths;
    if (!GetSourceConfig(names, paths)) {
        NUV_LOG(kTag, 74, "GetSourceConfig error!");
        NoteFailure(SyncFailure::LibraryFiles);
        return 2;
    }
    Raise(kSynUpdatingFiles);
    UpdateLibraryFiles(names);

    PatchFileList fresh;
    PatchUrlMap urlMap;
    bool unreadable = false;
    progress_.current = 0;
    progress_.total = static_cast<int32_t>(paths.size());
    for (const auto& path : paths) {
        ++progress_.current;
        Raise(kSynReadingDataFile);
        if (platform::PathExists(path) && !ReadCatalogue(path, fresh, urlMap)) {
            NUV_LOG(kTag, __LINE__, "Data file %s cannot be read; the catalogue stays as it is.",
                    platform::WideToAnsi(path).c_str());
            unreadable = true;
        }
    }
    Raise(kSynComparing);
    // The records of a data file that exists but does not read are unknown, not gone.
    if (unreadable) {
        NoteFailure(SyncFailure::LibraryFiles);
        return 0;
    }

    // A run stopped after installing new data files left its merge to this one.
    bool pending = false;
    patchdb::GetPendingMerge(db, pending);
    if (pending && !dataFileUpdated_) NUV_LOG(kTag, __LINE__, "Finishing the merge of data files installed earlier.");

    // A library that shrank to 60 % or less is taken for a broken one; one of equal size
    // is taken for unchanged unless a data file was replaced in this process.
    const size_t n = fresh.size(), o = patches.size();
    if (n == o && !dataFileUpdated_ && !pending) {
        NUV_LOG(kTag, 102, "the size of new PatchList is equal to old.");
        return 0;
    }
    if (n != o && n <= static_cast<size_t>(static_cast<double>(o) * 0.6)) {
        NUV_LOG(kTag, 107, "the size of new PatchList is exception.");
        NoteFailure(SyncFailure::LibraryFiles);
        return 0;
    }
    if (MergeCatalogue(patches, fresh) != patchdb::kResultOk) {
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
int NuvPatchLibraryLogic::MergeCatalogue(PatchFileList& patches, PatchFileList& fresh) {
    const std::wstring& db = NuvGlobalConfig::Instance().LocalDbPath();
    int result = patchdb::kResultOk;
    auto note = [&result](int r) {
        if (result == patchdb::kResultOk) result = r;
    };

    // Expiry: records whose URL the library no longer lists, compared without regard to case.
    const auto freshUrls = LowerUrls(fresh);
    PatchFileList expired;
    auto keep = std::stable_partition(patches.begin(), patches.end(),
                                      [&](const auto& r) { return freshUrls.count(platform::ToLower(r->DownURL)) > 0; });
    std::move(keep, patches.end(), std::back_inserter(expired));
    patches.erase(keep, patches.end());
    NUV_LOG(kTag, 131, "expiredPatchList.size() = %d", static_cast<int>(expired.size()));
    note(patchdb::DelPatchFromDB(db, std::move(expired)));

    // Difference: new records whose URL the catalogue does not have yet.
    const auto oldUrls = LowerUrls(patches);
    PatchFileList diff;
    for (auto& r : fresh)
        if (!oldUrls.count(platform::ToLower(r->DownURL))) diff.push_back(std::move(r));
    fresh.clear();  // the rest, and KB records nobody shares any more, go here

    // Requested URLs the catalogue now learns: the first equal one, without regard to case.
    std::vector<std::wstring> unknown, resolved;
    patchdb::GetUnknownUrls(db, unknown);
    std::unordered_map<std::wstring, size_t> firstUnknown;
    for (size_t i = 0; i < unknown.size(); ++i) firstUnknown.emplace(platform::ToLower(unknown[i]), i);
    for (auto& r : diff) {
        auto it = firstUnknown.find(platform::ToLower(r->DownURL));
        if (it == firstUnknown.end()) continue;
        r->Category |= kCategoryRequested;
        resolved.push_back(unknown[it->second]);
    }
    NUV_LOG(kTag, 175, "diffPatchList.size() = %d", static_cast<int>(diff.size()));

    note(patchdb::AddNewPath2DB(db, diff, Progress()));
    for (auto& r : diff) patches.push_back(std::move(r));
    note(patchdb::RemoveUnknownUrl(db, resolved, Progress()));
    return result;
}
