#include "patchdb/db_operation.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"

namespace patchdb {

int DelPatchFromDB(const std::wstring& path, PatchFileList records) {
    // The records go when this returns, whatever the database did: the caller has taken
    // them out of PatchList, and a file record releases its KB record with it.
    return detail::RunOnDatabase({"NuvPatchLibraryLogic::DelPatchFromDB", 1652, 1666, 0}, path,
                                 [&](CppSQLite3DB& db, detail::OperationState&) {
                                     CppSQLite3Statement remove =
                                         db.Prepare("DELETE FROM HostSysLeakScanInfo WHERE Bulletin_url = ? ");
                                     detail::BatchTransaction transaction(db);
                                     if (!records.empty()) CatalogueRowsWritten();
                                     for (auto& record : records) {
                                         remove.BindText(1, record->DownURL.Ansi());
                                         remove.Execute();
                                         record.reset();
                                     }
                                     transaction.Commit();
                                 });
}

}  // namespace patchdb
