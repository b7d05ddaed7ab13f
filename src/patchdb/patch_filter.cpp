#include <cstdio>
#include <cwchar>
#include <string_view>

#include "patchdb/filter_criteria.h"

namespace patchdb {
namespace {

struct OsBit {
    int bit;
    const wchar_t* name;
    const wchar_t* unless;  // a longer name that contains `name` and means another system
};

constexpr OsBit kOsBits[] = {
    {0x0001, L"WinXP", nullptr},    {0x0002, L"Win2003", nullptr},      {0x0004, L"Vista", nullptr},
    {0x0008, L"Win2008", L"Win2008R2"}, {0x0010, L"Win7", nullptr},    {0x0020, L"Win2008R2", nullptr},
    {0x0040, L"Win8", L"Win8.1"},   {0x0080, L"Win2012", L"Win2012R2"}, {0x0100, L"Win8.1", nullptr},
    {0x0200, L"Win2012R2", nullptr}, {0x0400, L"Win10", nullptr},       {0x0800, L"Win2016", nullptr},
    {0x1000, L"Win2019", nullptr},  {0x2000, L"Win11", nullptr},        {0x4000, L"Win2022", nullptr},
};

bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

// Whether `text` contains `lowerKeyword`, ignoring the case of ASCII letters.
bool ContainsNoCase(std::wstring_view text, std::wstring_view lowerKeyword) {
    if (lowerKeyword.size() > text.size()) return false;
    for (size_t start = 0; start + lowerKeyword.size() <= text.size(); ++start) {
        size_t i = 0;
        while (i < lowerKeyword.size() && FoldAscii(text[start + i]) == lowerKeyword[i]) ++i;
        if (i == lowerKeyword.size()) return true;
    }
    return false;
}

bool MatchesAnyOsBit(const std::wstring& osName, int mask) {
    for (const auto& row : kOsBits)
        if ((mask & row.bit) && MatchesOsBit(osName, row.bit)) return true;
    return false;
}

// The publication date written "%04d-%02d-%02d", so that "2017-3-14" compares as "2017-03-14".
std::wstring NormalisedDate(const std::wstring& date) {
    int year = 0, month = 0, day = 0;
    std::swscanf(date.c_str(), L"%d-%d-%d", &year, &month, &day);
    wchar_t text[48];
    std::swprintf(text, std::size(text), L"%04d-%02d-%02d", year, month, day);
    return text;
}

}  // namespace

bool MatchesOsBit(const std::wstring& osName, int bit) {
    for (const auto& row : kOsBits)
        if (row.bit == bit) return Contains(osName, row.name) && !(row.unless && Contains(osName, row.unless));
    return false;
}

bool PassesFilter(const PatchFileRecord& record, const FilterCriteria& criteria) {
    const PatchKbRecord* kb = record.KB.get();
    static const PatchKbRecord kNoKb;
    if (!kb) kb = &kNoKb;
    const bool office = record.Category & kCategoryOffice;

    if (!criteria.FilterKeyword.empty()) {
        std::wstring keyword;
        for (wchar_t c : criteria.FilterKeyword) keyword += FoldAscii(c);
        if (!ContainsNoCase(kb->KBID, keyword) && !ContainsNoCase(kb->Name, keyword)) return false;
    }
    if (criteria.FilterScope == kScopeRequestedOnly && !(record.Category & kCategoryRequested)) return false;
    // Office patches pass the system test whatever systems they name.
    if (criteria.FilterOsMask != kAllSystems && !MatchesAnyOsBit(record.OSName, criteria.FilterOsMask) && !office)
        return false;
    if (!criteria.FilterDateFrom.empty() && !criteria.FilterDateTo.empty()) {
        const std::wstring date = NormalisedDate(kb->Pubdate);
        if (date < criteria.FilterDateFrom || date > criteria.FilterDateTo) return false;
    }
    return (criteria.FilterFlags & kIncludeOffice) || !office;
}

}  // namespace patchdb
