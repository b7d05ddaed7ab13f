#pragma once
// The two views of the "not downloaded" tab: process-wide lists of record addresses,
// rebuilt from GetPatchList on every request. Called on the window thread.
#include "patchdb/patch_record.h"

namespace patchdb {

// Every record, in list order, that is neither hidden nor downloaded.
const PatchFileRefs& GetUndownloadedView();
// The undownloaded records that pass the filter criteria, latest publication date first.
const PatchFileRefs& GetFilteredView();

}  // namespace patchdb
