/*
 * Turns the filter options of a command line into the criteria a patch list is filtered by.
 * FilterCriteriaFromOptions checks each given value, with one helper for system names and one for
 * dates, and stops at the first bad one with a message for the user. HasFilterOptions only tells
 * whether one of these options was given.
 */
#include "cli/filter_options.h"

#include <cstdio>

#include "platform/text.h"

// HasFilterOptions walks these two sets, so a new filter option must be entered here as well as
// handled in FilterCriteriaFromOptions.
const std::set<std::string> kFilterValueOptions = {"scope", "os", "from", "to", "keyword"};
const std::set<std::string> kFilterFlagOptions = {"no-office"};

const char kFilterOptionsHelp[] =
    "  --scope requested|all   only the patches the center's endpoints asked for (default),\n"
    "                          or every patch\n"
    "  --os NAME[,NAME...]     only patches for these systems: WinXP Win2003 Vista Win2008\n"
    "                          Win7 Win2008R2 Win8 Win2012 Win8.1 Win2012R2 Win10 Win2016\n"
    "                          Win2019 Win11 Win2022 (Office patches always pass this test)\n"
    "  --from YYYY-MM-DD       published on or after this date\n"
    "  --to YYYY-MM-DD         published on or before this date\n"
    "  --no-office             leave out Office patches\n"
    "  --keyword TEXT          TEXT in the KB number or the title (case ignored)\n";

namespace {

struct OsBit {
    const wchar_t* name;
    int bit;
};
// One bit per system, so a list of names combines by OR.
constexpr OsBit kOsBits[] = {
    {L"WinXP", 0x0001},  {L"Win2003", 0x0002}, {L"Vista", 0x0004},     {L"Win2008", 0x0008},  {L"Win7", 0x0010},
    {L"Win2008R2", 0x0020}, {L"Win8", 0x0040},  {L"Win2012", 0x0080}, {L"Win8.1", 0x0100}, {L"Win2012R2", 0x0200},
    {L"Win10", 0x0400},  {L"Win2016", 0x0800}, {L"Win2019", 0x1000},  {L"Win11", 0x2000},   {L"Win2022", 0x4000},
};

// "Win7, win10" gives 0x0010 | 0x0400 = 0x0410; blanks and case do not matter. On false, bad holds
// the unknown name and mask the bits found before it.
bool ParseOsMask(const std::string& list, int& mask, std::string& bad) {
    mask = 0;
    std::wstring text = platform::Utf8ToWide(list);
    size_t start = 0;
    // The equal sign gives the text after a last comma its own round: "Win7," has size 5 and start
    // becomes 5, so an empty name is looked up and refused. An empty list fails the same way.
    while (start <= text.size()) {
        size_t end = text.find(L',', start);
        std::wstring name = platform::Trim(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        bool known = false;
        for (const auto& os : kOsBits)
            if (platform::EqualsNoCase(name, os.name)) {
                mask |= os.bit;
                known = true;
            }
        if (!known) {
            bad = platform::WideToUtf8(name);
            return false;
        }
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return true;
}

// The month must be 1 to 12, as it indexes the table. 2000 and 2024 are leap years, 1900 is not.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// "2017-3-4" and "2017-03-04" both become "2017-03-04"; only real calendar dates pass.
bool ParseDate(const std::string& text, std::wstring& out) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    // Exactly three conversions must succeed: "2017-3-4x" also fills tail, returns 4 and fails.
    // The month range is tested before DaysInMonth is called, which relies on it.
    if (std::sscanf(text.c_str(), "%d-%d-%d%c", &y, &m, &d, &tail) != 3 || y < 1 || y > 9999 || m < 1 || m > 12 ||
        d < 1 || d > DaysInMonth(y, m))
        return false;
    wchar_t buf[16];
    // Padding with zeros makes text order equal date order. out is written only on success, so a
    // caller's default survives a failure.
    std::swprintf(buf, 16, L"%04d-%02d-%02d", y, m, d);
    out = buf;
    return true;
}

}  // namespace

bool HasFilterOptions(const Options& options) {
    for (const auto& name : kFilterValueOptions)
        if (options.Has(name)) return true;
    for (const auto& name : kFilterFlagOptions)
        if (options.Has(name)) return true;
    return false;
}

// Options not given leave their criteria as the caller set them. After false the criteria may be
// partly changed. The returns use the comma operator: error is assigned, then false is returned.
bool FilterCriteriaFromOptions(const Options& options, patchdb::FilterCriteria& criteria, std::string& error) {
    if (auto scope = options.Value("scope")) {
        if (*scope == "requested") criteria.FilterScope = patchdb::kScopeRequestedOnly;
        else if (*scope == "all") criteria.FilterScope = 0;
        else return error = "--scope takes 'requested' or 'all', not '" + *scope + "'", false;
    }
    if (auto os = options.Value("os")) {
        std::string bad;
        if (!ParseOsMask(*os, criteria.FilterOsMask, bad)) return error = "unknown system '" + bad + "'", false;
    }
    // The filter tests dates only when both ends are set; one given end leaves the other open.
    std::wstring from = L"0000-01-01", to = L"9999-12-31";
    if (auto f = options.Value("from"); f && !ParseDate(*f, from)) return error = "--from needs YYYY-MM-DD, not '" + *f + "'", false;
    if (auto t = options.Value("to"); t && !ParseDate(*t, to)) return error = "--to needs YYYY-MM-DD, not '" + *t + "'", false;
    // With "--from 2017-3-4" alone the range becomes 2017-03-04 to 9999-12-31. With neither option
    // the caller's dates stay.
    if (options.Has("from") || options.Has("to")) {
        criteria.FilterDateFrom = from;
        criteria.FilterDateTo = to;
    }
    // Clears this one bit and keeps the other flags.
    if (options.Has("no-office")) criteria.FilterFlags &= ~patchdb::kIncludeOffice;
    if (auto k = options.Value("keyword")) criteria.FilterKeyword = platform::Utf8ToWide(*k);
    return true;
}
