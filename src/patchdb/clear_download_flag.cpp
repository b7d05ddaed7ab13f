/*
 * Clears the downloaded bit for a set of records, first in the database rows that carry the
 * record's URL and then in the record itself, running one prepared UPDATE once per record.
 */
#include "patchdb/db_operation.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"

namespace patchdb {

int ClearDownloadFlag(const std::wstring& path, const PatchFileRefs& records) {
    return detail::RunOnDatabase({"PatchVerify::ClearDownloadFlag", __LINE__, __LINE__, 0}, path,
                                 [&](CppSQLite3DB& db, detail::OperationState&) {
                                     CppSQLite3Statement clear =
                                         db.Prepare("UPDATE HostSysLeakScanInfo SET State = State & ~1 WHERE Bulletin_url = ?");
                                     for (PatchFileRecord* record : records) {
                                         if (!record) continue;
                                         CatalogueRowsWritten();
                                         clear.BindText(1, record->DownURL.Ansi());
                                         clear.Execute();
                                         // Reached only when the UPDATE went through. No
                                         // transaction spans the loop, so records handled before a
                                         // failure stay cleared in both places.
                                         record->State.fetch_and(~kStateDownloaded);
                                     }
                                 });
}

}  // namespace patchdb
