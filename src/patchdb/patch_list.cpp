#include "patchdb/patch_list.h"

#include <atomic>

#include "patchdb/patch_queries.h"
#include "shell/nuv_global_config.h"

namespace patchdb {
namespace {

std::atomic<bool> deferred{false};
std::atomic<uint64_t> generation{0};

}  // namespace

PatchFileList& PatchList() {
    static PatchFileList list;
    if (deferred.exchange(false) && list.empty()) GetPatchListFromLocalDB(NuvGlobalConfig::Instance().LocalDbPath());
    return list;
}

PatchFileList& GetPatchList() {
    PatchFileList& list = PatchList();
    if (list.empty()) GetPatchListFromLocalDB(NuvGlobalConfig::Instance().LocalDbPath());
    return list;
}

void DeferPatchList() { deferred = true; }

uint64_t PatchListGeneration() { return generation.load(); }
void PatchListChanged() { ++generation; }

}  // namespace patchdb
