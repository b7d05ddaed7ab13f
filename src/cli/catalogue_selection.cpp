#include "cli/catalogue_selection.h"

#include "cli/cli_session.h"
#include "cli/record_selection.h"
#include "patchdb/patch_list.h"
#include "platform/text.h"

namespace {

// The KB numbers and the addresses among the names, as the database stores them.
void SplitNames(const std::vector<std::string>& names, std::vector<std::string>& kbids, std::vector<std::string>& urls) {
    for (const std::string& argument : names) {
        const PatchName name = ParsePatchName(argument);
        if (!name.text.empty()) (name.address ? urls : kbids).push_back(platform::WideToAnsi(name.text));
    }
}

}  // namespace

patchdb::RowSelection SelectionOfNames(const std::vector<std::string>& names) {
    std::vector<std::string> kbids, urls;
    SplitNames(names, kbids, urls);
    return patchdb::AnyOf(patchdb::RowsOfKbids(kbids), patchdb::RowsOfUrls(urls));
}

patchdb::RowSelection SelectionOfCriteria(const patchdb::FilterCriteria& criteria) {
    // One rule only: the scope is a row's, the keyword its update's (the title of the update's
    // first row), and rows that pass both may each pass only one of them on their own.
    if (criteria.FilterScope == patchdb::kScopeRequestedOnly) return patchdb::RowsWithCategory(kCategoryRequested);
    // Titles are GBK text, which has none of the letters outside ASCII that lower-case to
    // ASCII ones: SQLite's ASCII-only LIKE takes every row the filter's keyword keeps.
    if (!criteria.FilterKeyword.empty() && platform::IsAscii(criteria.FilterKeyword))
        return patchdb::RowsMentioning(platform::WideToUtf8(criteria.FilterKeyword));
    return {};
}

bool LoadNamedRecords(const std::vector<std::string>& names, std::string& error) {
    patchdb::RowSelection selection = SelectionOfNames(names);
    if (!LoadCatalogue(error, selection)) return false;
    std::vector<std::string> kbids, urls, missed;
    SplitNames(names, kbids, urls);
    const PatchFileRefs loaded = RecordAddresses(patchdb::PatchList());
    for (const std::string& url : urls)
        if (RecordsNamedBy(platform::WideToUtf8(platform::AnsiToWide(url)), loaded).empty()) missed.push_back(url);
    if (missed.empty()) return true;
    return LoadCatalogue(error, patchdb::AnyOf(selection, patchdb::RowsOfUrlsAnyCase(missed)));
}
