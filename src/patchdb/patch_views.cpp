#include "patchdb/patch_views.h"

#include <algorithm>
#include <array>
#include <vector>

#include "patchdb/filter_criteria.h"
#include "patchdb/patch_list.h"
#include "platform/text.h"

namespace patchdb {
namespace {

bool Listed(const PatchFileRecord& record) {
    return !(record.Category & kCategoryHidden) && !(record.State & kStateDownloaded);
}

const AnsiText& PubdateOf(const PatchFileRecord* record) {
    static const AnsiText kNone;
    return record->KB ? record->KB->Pubdate : kNone;
}

// The date text ordered without a visit to the record: its first characters copied
// beside the address, the full text consulted only when those cannot decide. ASCII dates
// (all real ones) order the same by their bytes as by their characters; others are
// compared as wide text.
struct DateSortKey {
    static constexpr size_t kHead = 12;  // longer than any "yyyy-mm-dd"
    std::array<char, kHead> head{};
    size_t length;
    const AnsiText* full;
    bool ascii;
    PatchFileRecord* record;

    explicit DateSortKey(PatchFileRecord* r) : full(&PubdateOf(r)), record(r) {
        const std::string& bytes = full->Ansi();
        length = bytes.size();
        ascii = platform::IsAscii(bytes);
        std::copy_n(bytes.begin(), std::min(length, kHead), head.begin());
    }
    // Plain text order of the dates.
    friend bool operator<(const DateSortKey& a, const DateSortKey& b) {
        if (!a.ascii || !b.ascii) return a.full->Wide() < b.full->Wide();
        if (a.head != b.head) return a.head < b.head;
        if (a.length == b.length && a.length <= kHead) return false;
        return a.full->Ansi() < b.full->Ansi();
    }
};

void SortLatestFirst(PatchFileRefs& view) {
    std::vector<DateSortKey> keys(view.begin(), view.end());
    std::stable_sort(keys.begin(), keys.end(), [](const DateSortKey& a, const DateSortKey& b) { return b < a; });
    for (size_t i = 0; i < keys.size(); ++i) view[i] = keys[i].record;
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
    SortLatestFirst(view);
    return view;
}

}  // namespace patchdb
