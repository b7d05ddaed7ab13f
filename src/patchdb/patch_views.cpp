#include "patchdb/patch_views.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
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

// The date text ordered by its first characters where they decide, the full text where
// they cannot. ASCII dates (all real ones) order the same by their bytes as by their
// characters; others are compared as wide text.
struct DateSortKey {
    static constexpr size_t kHead = 12;  // longer than any "yyyy-mm-dd"
    std::array<char, kHead> head{};
    size_t length;
    const AnsiText* full;
    bool ascii;

    explicit DateSortKey(const AnsiText& date) : full(&date) {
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

// Greatest date first, equal dates in list order, as a stable sort orders them. A catalogue
// repeats a few thousand dates over all its records: the distinct dates are sorted, and the
// records are placed by their date's rank in one pass, which keeps the list order within a
// rank. Dates that order as equal share a rank.
void SortLatestFirst(PatchFileRefs& view) {
    std::unordered_map<std::string_view, uint32_t> dateIndex;
    std::vector<DateSortKey> dates;  // distinct date texts, as first met
    std::vector<uint32_t> dateOf(view.size());
    const AnsiText* last = nullptr;  // the records of one update share its date
    uint32_t lastIndex = 0;
    for (size_t i = 0; i < view.size(); ++i) {
        const AnsiText& date = PubdateOf(view[i]);
        if (&date != last) {
            const auto [at, added] = dateIndex.emplace(date.Ansi(), static_cast<uint32_t>(dates.size()));
            if (added) dates.emplace_back(date);
            last = &date;
            lastIndex = at->second;
        }
        dateOf[i] = lastIndex;
    }
    std::vector<uint32_t> byDate(dates.size());
    for (uint32_t d = 0; d < byDate.size(); ++d) byDate[d] = d;
    std::sort(byDate.begin(), byDate.end(), [&](uint32_t a, uint32_t b) { return dates[b] < dates[a]; });
    std::vector<size_t> start(dates.size() + 1, 0);  // by rank, then where each rank's records go
    std::vector<uint32_t> rank(dates.size());
    uint32_t r = 0;
    for (size_t k = 0; k < byDate.size(); ++k) {
        if (k > 0 && dates[byDate[k]] < dates[byDate[k - 1]]) ++r;
        rank[byDate[k]] = r;
    }
    for (uint32_t d : dateOf) ++start[rank[d] + 1];
    for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    PatchFileRefs sorted(view.size());
    for (size_t i = 0; i < view.size(); ++i) sorted[start[rank[dateOf[i]]]++] = view[i];
    view.swap(sorted);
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
