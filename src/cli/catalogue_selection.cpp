#include "cli/catalogue_selection.h"

#include "cli/cli_session.h"
#include "cli/record_selection.h"
#include "patchdb/patch_list.h"
#include "platform/text.h"

patchdb::RowSelection SelectionOfNames(const std::vector<std::string>& names) {
    std::vector<std::string> kbids, urls;
    for (const std::string& argument : names) {
        const PatchName name = ParsePatchName(argument);
        if (!name.text.empty()) (name.address ? urls : kbids).push_back(platform::WideToAnsi(name.text));
    }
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
    const patchdb::RowSelection selection = SelectionOfNames(names);
    if (!LoadCatalogue(error, selection)) return false;
    const PatchFileRefs loaded = RecordAddresses(patchdb::PatchList());
    std::vector<std::string> missed;
    for (const std::string& argument : names) {
        const PatchName name = ParsePatchName(argument);
        if (name.address && RecordsNamedBy(argument, loaded).empty()) missed.push_back(platform::WideToAnsi(name.text));
    }
    if (missed.empty()) return true;
    return LoadCatalogue(error, patchdb::AnyOf(selection, patchdb::RowsOfUrlsAnyCase(missed)));
}
