#include <climits>
#include <cwctype>
#include <string>
#include <string_view>

#include "patchdb/filter_criteria.h"
#include "platform/text.h"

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

// Whether `text` contains `lowerKeyword`, ignoring case (of every letter, not only ASCII).
bool ContainsNoCase(std::wstring_view text, std::wstring_view lowerKeyword) {
    if (lowerKeyword.size() > text.size()) return false;
    for (size_t start = 0; start + lowerKeyword.size() <= text.size(); ++start) {
        size_t i = 0;
        while (i < lowerKeyword.size() && platform::ToLowerFull(text[start + i]) == lowerKeyword[i]) ++i;
        if (i == lowerKeyword.size()) return true;
    }
    return false;
}

bool MatchesAnyOsBit(const std::wstring& osName, int mask) {
    for (const auto& row : kOsBits)
        if ((mask & row.bit) && MatchesOsBit(osName, row.bit)) return true;
    return false;
}

// Reads one number the way "%d" of swscanf does: blanks skipped, an optional sign, at
// least one digit. False when there is none, which ends the scan. (Beyond ten digits,
// where dates never go, the value differs from the C library's.)
bool ScanNumber(std::wstring_view text, size_t& pos, int& value) {
    while (pos < text.size() && std::iswspace(static_cast<wint_t>(text[pos]))) ++pos;
    size_t p = pos;
    bool negative = false;
    if (p < text.size() && (text[p] == L'+' || text[p] == L'-')) negative = text[p++] == L'-';
    if (p >= text.size() || text[p] < L'0' || text[p] > L'9') return false;
    long long number = 0;
    for (; p < text.size() && text[p] >= L'0' && text[p] <= L'9'; ++p)
        if (number <= INT_MAX) number = number * 10 + (text[p] - L'0');
    value = static_cast<int>(negative ? -number : number);
    pos = p;
    return true;
}

// Appends a number as "%0<width>d" does: the sign first, then zeros up to the width.
void AppendPadded(std::wstring& out, int value, size_t width) {
    const std::string digits = std::to_string(value);
    const bool negative = value < 0;
    if (negative) out += L'-';
    for (size_t n = digits.size(); n < width; ++n) out += L'0';
    out.append(digits.begin() + (negative ? 1 : 0), digits.end());
}

// The publication date scanned with "%d-%d-%d" and written "%04d-%02d-%02d", so that
// "2017-3-14" compares as "2017-03-14". Numbers the scan does not reach are 0. Done by
// hand: the formatted-I/O functions cost more than the rest of the filter together.
std::wstring NormalisedDate(std::wstring_view date) {
    int parts[3] = {0, 0, 0};
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= date.size() || date[pos] != L'-') break;
            ++pos;
        }
        if (!ScanNumber(date, pos, parts[i])) break;
    }
    std::wstring text;
    text.reserve(10);
    AppendPadded(text, parts[0], 4);
    text += L'-';
    AppendPadded(text, parts[1], 2);
    text += L'-';
    AppendPadded(text, parts[2], 2);
    return text;
}

}  // namespace

std::wstring NormalisedPubdate(const std::wstring& date) { return NormalisedDate(date); }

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
        const std::wstring keyword = platform::ToLowerFull(criteria.FilterKeyword);
        if (!ContainsNoCase(kb->KBID.Wide(), keyword) && !ContainsNoCase(kb->Name.Wide(), keyword)) return false;
    }
    if (criteria.FilterScope == kScopeRequestedOnly && !(record.Category & kCategoryRequested)) return false;
    // Office patches pass the system test whatever systems they name.
    if (criteria.FilterOsMask != kAllSystems && !MatchesAnyOsBit(record.OSName.Wide(), criteria.FilterOsMask) && !office)
        return false;
    if (!criteria.FilterDateFrom.empty() && !criteria.FilterDateTo.empty()) {
        const std::wstring date = NormalisedDate(kb->Pubdate.Wide());
        if (date < criteria.FilterDateFrom || date > criteria.FilterDateTo) return false;
    }
    return (criteria.FilterFlags & kIncludeOffice) || !office;
}

}  // namespace patchdb
