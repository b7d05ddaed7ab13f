#include "patchdb/patch_list.h"

#include <atomic>

#include "patchdb/nuv_global_upgrade.h"
#include "patchdb/patch_queries.h"
#include "platform/files.h"
#include "shell/nuv_global_config.h"

namespace patchdb {
namespace {

std::atomic<bool> deferred{false};
std::atomic<uint64_t> generation{0};
std::atomic<uint64_t> rowWrites{0};

PatchFileList& List() {
    static PatchFileList list;
    return list;
}

struct ReadAhead {
    PatchFileList list;
    uint64_t rowWritesBefore = 0;
};
ReadAhead& Ahead() {
    // Never destroyed: a window closed during its opening leaves the reading to end with the
    // process, which may be running static destructors by then.
    static ReadAhead* ahead = new ReadAhead;
    return *ahead;
}

}  // namespace

PatchFileList& PatchList() {
    PatchFileList& list = List();
    if (deferred.exchange(false) && list.empty()) GetPatchListFromLocalDB(NuvGlobalConfig::Instance().LocalDbPath());
    return list;
}

PatchFileList& GetPatchList() {
    PatchFileList& list = PatchList();
    if (list.empty()) GetPatchListFromLocalDB(NuvGlobalConfig::Instance().LocalDbPath());
    return list;
}

bool ReadPatchListAhead() {
    ReadAhead& ahead = Ahead();
    ahead.list.clear();
    const std::wstring& path = NuvGlobalConfig::Instance().LocalDbPath();
    // A missing file is the check's to report; the version asks nothing of the log then.
    int version = 0;
    if (!platform::FileOpenable(path) || NuvGlobalUpgrade::GetDatabaseVersion(path, version) != kResultOk ||
        version != NuvGlobalUpgrade::kCurrentVersion)
        return false;
    ahead.rowWritesBefore = rowWrites.load();
    if (GetPatchListFromLocalDB(path, {}, ahead.list) == kResultOk) return true;
    ahead.list.clear();  // a reading cut short is no catalogue
    return false;
}

void TakePatchListReadAhead() {
    ReadAhead& ahead = Ahead();
    PatchFileList& list = List();
    if (!ahead.list.empty() && list.empty() && rowWrites.load() == ahead.rowWritesBefore) {
        list = std::move(ahead.list);
        deferred = false;
        PatchListChanged();
    }
    // Dropped before any new reading, which would otherwise hold two catalogues at once.
    DropPatchListReadAhead();
    GetPatchList();
}

void DropPatchListReadAhead() { PatchFileList().swap(Ahead().list); }

void CatalogueRowsWritten() { ++rowWrites; }

void DeferPatchList() { deferred = true; }

uint64_t PatchListGeneration() { return generation.load(); }
void PatchListChanged() { ++generation; }

}  // namespace patchdb
