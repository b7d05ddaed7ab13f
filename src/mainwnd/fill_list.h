#pragma once
// FillList: turns a list of patch records into the grouped rows of a patch list — the
// high-risk group first (ticked), then the optional group — or, with no records, into the
// message that says why the list is empty.
//
// It runs in two steps: PrepareFill sorts the records into rows without touching the list
// (any thread: the window's opening does it on its own thread), ApplyFill hands the rows to
// the list on the window's thread at the cost of a move. A patch row's texts are made from
// its record when the row is drawn or asked for.
#include <cstdint>
#include <string>
#include <vector>

#include "patchdb/patch_record.h"

namespace mainwnd {

class CVulListCtrl;
struct ListRow;

enum class ListTab { Downloaded = 0, Undownloaded = 1 };

// The rows of a list, sorted into their groups, with a place left for each group's header.
struct PreparedFill {
    ListTab tab = ListTab::Undownloaded;
    std::vector<ListRow> rows;
    size_t highRisk = 0;
    size_t optional = 0;
    // No records: whether the filter hid some (the not-downloaded tab).
    bool hiddenByFilter = false;
};

// `unfiltered` (the not-downloaded tab only) is every not-downloaded record before the
// filter: it tells "the filter hides everything" from "there is nothing to download".
PreparedFill PrepareFill(const PatchFileRefs& records, const PatchFileRefs& unfiltered, ListTab tab);
void ApplyFill(CVulListCtrl& list, PreparedFill fill);
void FillList(CVulListCtrl& list, const PatchFileRefs& records, const PatchFileRefs& unfiltered, ListTab tab);

// The size column: "0", "%dB", "%.2fKB", "%.2fMB" or "%.2fGB".
std::wstring SizeText(int64_t bytes);

}  // namespace mainwnd
