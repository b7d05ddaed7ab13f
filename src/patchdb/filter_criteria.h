#pragma once
// The criteria of the patch list filter: one process-wide set that the filter dialog
// edits through the settings store (numbers 0-5) and GetFilteredView applies.
#include <string>

#include "patchdb/patch_record.h"

namespace patchdb {

constexpr int kScopeRequestedOnly = 4;    // FilterScope: only records requested by endpoints
constexpr int kAllSystems = 0x7FFF;       // FilterOsMask: no operating-system test
constexpr int kIncludeOffice = 2;         // FilterFlags bit

struct FilterCriteria {
    int FilterScope = kScopeRequestedOnly;
    int FilterOsMask = kAllSystems;
    std::wstring FilterDateFrom;  // "yyyy-mm-dd"
    std::wstring FilterDateTo;
    int FilterFlags = 3;
    std::wstring FilterKeyword;  // searched in KBID and title, case ignored
};

FilterCriteria GetFilterCriteria();
void SetFilterCriteria(const FilterCriteria& criteria);

// Offers the criteria as settings 0-5: numbers 0, 1 and 4 as integers, 2, 3 and 5 as
// strings (get kind 1, set kind 0). The program calls it once at start.
void RegisterFilterSettings();

// Steps 2-6 of the filter for one listed record: whether it belongs in the filtered view.
bool PassesFilter(const PatchFileRecord& record, const FilterCriteria& criteria);
// A publication date as the date test compares it: "%d-%d-%d" rewritten "%04d-%02d-%02d".
std::wstring NormalisedPubdate(const std::wstring& date);
// Whether an OSName matches one bit of FilterOsMask.
bool MatchesOsBit(const std::wstring& osName, int bit);

}  // namespace patchdb
