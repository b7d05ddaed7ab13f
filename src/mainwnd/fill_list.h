#pragma once
// FillList: turns a list of patch records into the grouped rows of a patch list — the
// high-risk group first (ticked), then the optional group — or, with no records, into the
// message that says why the list is empty.
#include <cstdint>
#include <string>

#include "patchdb/patch_record.h"

namespace mainwnd {

class CVulListCtrl;

enum class ListTab { Downloaded = 0, Undownloaded = 1 };

// `unfiltered` (the not-downloaded tab only) is every not-downloaded record before the
// filter: it tells "the filter hides everything" from "there is nothing to download".
void FillList(CVulListCtrl& list, const PatchFileRefs& records, const PatchFileRefs& unfiltered, ListTab tab);

// The size column: "0", "%dB", "%.2fKB", "%.2fMB" or "%.2fGB".
std::wstring SizeText(int64_t bytes);

}  // namespace mainwnd
