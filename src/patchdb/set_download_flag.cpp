/*
 * Marks catalogue rows as downloaded by the addresses of the given records, then changes each
 * record in memory. One prepared statement is bound again for each record.
 */
#include "patchdb/db_operation.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"

namespace patchdb {

int SetDownloadFlag(const std::wstring& path, const PatchFileRefs& records) {
    return detail::RunOnDatabase({"NuvPatchDownloadLogic::SetDownloadFlag", __LINE__, __LINE__, 0}, path,
                                 [&](CppSQLite3DB& db, detail::OperationState&) {
                                     // The OR keeps the row's other State bits: 4 becomes 5, and a
                                     // row already marked stays unchanged. An address without a
                                     // row updates nothing.
                                     CppSQLite3Statement flag =
                                         db.Prepare("UPDATE HostSysLeakScanInfo SET State = State | 1 WHERE Bulletin_url = ? ");
                                     for (PatchFileRecord* record : records) {
                                         if (!record) continue;
                                         CatalogueRowsWritten();
                                         flag.BindText(1, record->DownURL.Ansi());
                                         flag.Execute();
                                         record->State = kStateDownloaded;  // the downloaded bit alone
                                     }
                                 });
}

}  // namespace patchdb
