/*
 * Lists and clears the addresses that SetSmartFlag remembered because no catalogue record matched
 * them. Reading takes the rows with State 1, the value they are inserted with; removal deletes the
 * given addresses in one transaction and reports after each.
 */
#include "patchdb/db_operation.h"
#include "patchdb/patch_queries.h"

namespace patchdb {

// Appends to `urls` without clearing it, so entries already there stay in front.
int GetUnknownUrls(const std::wstring& path, std::vector<std::wstring>& urls) {
    return detail::RunOnDatabase({"NuvPatchLibraryLogic::GetUnknownUrls", 1268, 1282, 1298}, path,
                                 [&](CppSQLite3DB& db, detail::OperationState& state) {
                                     CppSQLite3Query query =
                                         db.Query("SELECT Bulletin_url FROM UnknownSysLeakScanInfo WHERE State = 1");
                                     state.looping = true;
                                     for (; !query.AtEnd(); query.Next())
                                         urls.push_back(detail::FromDbText(query.TextColumnView(0)));
                                 });
}

int RemoveUnknownUrl(const std::wstring& path, const std::vector<std::wstring>& urls, const SyncProgress& progress) {
    // Returns before the database is opened, so an empty request succeeds whatever the path.
    if (urls.empty()) return kResultOk;
    return detail::RunOnDatabase({"NuvPatchLibraryLogic::RemoveUnknownUrl", 1389, 1403, 0}, path,
                                 [&](CppSQLite3DB& db, detail::OperationState&) {
                                     CppSQLite3Statement remove =
                                         db.Prepare("DELETE FROM UnknownSysLeakScanInfo WHERE Bulletin_url = ?");
                                     detail::BatchTransaction transaction(db);
                                     progress.SetTotal(static_cast<int32_t>(urls.size()));
                                     int32_t done = 0;
                                     for (const auto& url : urls) {
                                         remove.BindText(1, detail::ToDbText(url));
                                         remove.Execute();
                                         // Counts requests, not deleted rows: an address missing
                                         // from the table is reported too, so three addresses give
                                         // 1, 2 and 3 of 3. The reports come before the commit.
                                         progress.Report(kSyncUnknownResolved, ++done);
                                     }
                                     transaction.Commit();
                                 });
}

}  // namespace patchdb
