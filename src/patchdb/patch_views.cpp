#include "patchdb/patch_views.h"

#include <algorithm>

#include "patchdb/filter_criteria.h"
#include "patchdb/patch_list.h"

namespace patchdb {
namespace {

bool Listed(const PatchFileRecord& record) {
    return !(record.Category & kCategoryHidden) && !(record.State & kStateDownloaded);
}

const std::wstring& PubdateOf(const PatchFileRecord* record) {
    static const std::wstring kNone;
    return record->KB ? record->KB->Pubdate : kNone;
}

}  // namespace

const PatchFileRefs& GetUndownloadedView() {
    static PatchFileRefs view;
    view.clear();
    for (const auto& record : GetPatchList())
        if (Listed(*record)) view.push_back(record.get());
    return view;
}

const PatchFileRefs& GetFilteredView() {
    static PatchFileRefs view;
    view.clear();
    const FilterCriteria criteria = GetFilterCriteria();
    for (const auto& record : GetPatchList())
        if (Listed(*record) && PassesFilter(*record, criteria)) view.push_back(record.get());
    // By the stored date text, greatest first; equal dates keep list order.
    std::stable_sort(view.begin(), view.end(),
                     [](const PatchFileRecord* a, const PatchFileRecord* b) { return PubdateOf(a) > PubdateOf(b); });
    return view;
}

}  // namespace patchdb
