/*
 * Turns what a command names (updates, addresses, file names, filter criteria) into a row
 * selection, so that a load can read fewer rows than the whole catalogue. Selections by address
 * key first search the database for row numbers, which is why they can fail with a message; the
 * exact ones are built from the names alone. The loading functions pass the selection on, either
 * to LoadCatalogue, which refills the shared PatchList, or into a list of the caller's.
 */
#include "cli/catalogue_selection.h"

#include "cli/cli_session.h"
#include "cli/record_selection.h"
#include "patchdb/patch_list.h"
#include "platform/text.h"
#include "shell/nuv_global_config.h"

patchdb::RowSelection SelectionOfNames(const std::vector<std::string>& names) {
    std::vector<std::string> kbids, urls;
    for (const std::string& argument : names) {
        const PatchName name = ParsePatchName(argument);
        // A name goes into one of the two lists, and one that parses to nothing is skipped, so
        // KBIDs and addresses can be mixed in a call.
        if (!name.text.empty()) (name.address ? urls : kbids).push_back(platform::WideToAnsi(name.text));
    }
    return patchdb::AnyOf(patchdb::RowsOfKbids(kbids), patchdb::RowsOfUrls(urls));
}

bool SelectionOfNamesAnyCase(const std::vector<std::string>& names, patchdb::RowSelection& selection, std::string& error) {
    std::vector<std::string> kbids;
    patchdb::UrlKeys addresses;
    for (const std::string& argument : names) {
        const PatchName name = ParsePatchName(argument);
        if (name.text.empty()) continue;
        if (name.address) addresses.AddUrl(name.text);
        else kbids.push_back(platform::WideToAnsi(name.text));
    }
    patchdb::RowSelection byUrl;
    // On failure the caller's selection is left as it was, since it is assigned after the lookup.
    if (!SelectionOfUrlKeys(addresses, byUrl, error)) return false;
    selection = patchdb::AnyOf(patchdb::RowsOfKbids(kbids), byUrl);
    return true;
}

patchdb::RowSelection SelectionOfCriteria(const patchdb::FilterCriteria& criteria) {
    // One rule only: the scope is a row's, the keyword its update's (the title of the update's
    // first row), and rows that pass both may each pass only one of them on their own.
    if (criteria.FilterScope == patchdb::kScopeRequestedOnly) return patchdb::RowsWithCategory(kCategoryRequested);
    // Titles are GBK text, which has none of the letters outside ASCII that lower-case to
    // ASCII ones: SQLite's ASCII-only LIKE takes every row the filter's keyword keeps.
    if (!criteria.FilterKeyword.empty() && platform::IsAscii(criteria.FilterKeyword))
        return patchdb::RowsMentioning(platform::WideToUtf8(criteria.FilterKeyword));
    // An empty selection means every row: a keyword outside ASCII and the other criteria are left
    // to the filter that runs after the load.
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
    // This load empties PatchList again, so the first selection is asked for once more beside the
    // missed addresses. The pointers in loaded must not be used after it.
    return LoadCatalogue(error, patchdb::AnyOf(selection, patchdb::RowsOfUrlsAnyCase(missed)));
}

bool SelectionOfUrlKeys(const patchdb::UrlKeys& keys, patchdb::RowSelection& selection, std::string& error) {
    if (!CatalogueExists(error)) return false;
    std::vector<int64_t> rows;
    if (patchdb::FindRowsByUrl(NuvGlobalConfig::Instance().LocalDbPath(), keys, rows) != 0) {
        error = CatalogueReadError();
        return false;
    }
    selection = patchdb::RowsNumbered(rows);
    return true;
}

namespace {
patchdb::UrlKeys FileNameKeys(const std::vector<std::wstring>& fileNames) {
    patchdb::UrlKeys keys;
    for (const std::wstring& name : fileNames) keys.AddFileName(name);
    return keys;
}
}  // namespace

bool LoadRecordsOfFiles(const std::vector<std::wstring>& fileNames, std::string& error) {
    patchdb::RowSelection selection;
    return SelectionOfUrlKeys(FileNameKeys(fileNames), selection, error) && LoadCatalogue(error, selection);
}

bool ReadRecordsOfFiles(const std::vector<std::wstring>& fileNames, PatchFileList& list, std::string& error) {
    patchdb::RowSelection selection;
    if (!SelectionOfUrlKeys(FileNameKeys(fileNames), selection, error)) return false;
    // Cleared after the lookup, so a failed lookup leaves the caller's list untouched, while a
    // failed read does not.
    list.clear();
    if (patchdb::GetPatchListFromLocalDB(NuvGlobalConfig::Instance().LocalDbPath(), selection, list) == 0) return true;
    error = CatalogueReadError();
    return false;
}
