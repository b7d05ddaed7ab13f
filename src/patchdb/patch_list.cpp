#include "patchdb/patch_list.h"

#include "patchdb/patch_queries.h"
#include "shell/nuv_global_config.h"

namespace patchdb {

PatchFileList& PatchList() {
    static PatchFileList list;
    return list;
}

PatchFileList& GetPatchList() {
    PatchFileList& list = PatchList();
    if (list.empty()) GetPatchListFromLocalDB(NuvGlobalConfig::Instance().LocalDbPath());
    return list;
}

}  // namespace patchdb
