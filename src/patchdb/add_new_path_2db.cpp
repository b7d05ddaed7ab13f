/*
 * Inserts a list of patch records into HostSysLeakScanInfo in one transaction, reporting progress
 * after each row. A large load into an empty table drops the record indexes first and builds them
 * again before the commit.
 */
#include "patchdb/catalogue_indexes.h"
#include "patchdb/db_operation.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "patchdb/record_values.h"

namespace patchdb {
namespace {
// With 9,999 records the indexes stay and are kept up row by row; from 10,000 on they are dropped,
// provided the table is empty.
constexpr size_t kBulkRows = 10000;
// The loop binds by position, so the column order here and the numbers 1 to 11 there must change
// together.
constexpr char kInsert[] =
    "INSERT INTO HostSysLeakScanInfo (Bulletin_url, KBID, Name, Issueddate, Severity, OSName, OSSpID, Category, "
    "State, OffiName, Size) VALUES( ?, ?, ?, ?, ?, ?, ?, ?, ?, ? , ? ); ";
}  // namespace

int AddNewPath2DB(const std::wstring& path, const PatchFileList& records, const SyncProgress& progress) {
    // An empty list succeeds without opening the database.
    if (records.empty()) return kResultOk;
    return detail::RunOnDatabase(
        {"NuvPatchLibraryLogic::AddNewPath2DB", 1321, 1335, 0}, path,
        [&](CppSQLite3DB& db, detail::OperationState&) {
            detail::BatchTransaction transaction(db);
            CatalogueRowsWritten();
            // A first synchronization loads the whole catalogue into the empty table.
            const bool bulk = records.size() >= kBulkRows &&
                              db.Query("SELECT NOT EXISTS (SELECT 1 FROM HostSysLeakScanInfo)").IntColumn(0) != 0;
            if (bulk) detail::DropRecordIndexes(db);
            CppSQLite3Statement insert = db.Prepare(kInsert);
            progress.SetTotal(static_cast<int32_t>(records.size()));
            int32_t done = 0;
            for (const auto& record : records) {
                // A record may have no KB; its KB texts are then stored empty and its severity as
                // 0.
                const PatchKbRecord* kb = record->KB.get();
                static const std::string kNone;
                insert.BindText(1, record->DownURL.Ansi());
                insert.BindText(2, kb ? kb->KBID.Ansi() : kNone);
                insert.BindText(3, kb ? kb->Name.Ansi() : kNone);
                insert.BindText(4, kb ? kb->Pubdate.Ansi() : kNone);
                insert.BindInt(5, kb ? kb->Severity : 0);
                insert.BindText(6, record->OSName.Ansi());
                insert.BindInt(7, detail::IntegerOfText(record->OSSpID.Wide()));
                insert.BindInt(8, static_cast<int>(record->Category));
                insert.BindInt(9, static_cast<int>(record->State.load()));
                insert.BindText(10, record->OffiName.Ansi());
                insert.BindInt64(11, record->Size);  // the full size, never its low 32 bits
                insert.Execute();
                progress.Report(kSyncRecordInserted, ++done);
            }
            // Finalized first, so that the insert is no longer open on the table when its indexes
            // are built and the transaction commits.
            insert.Finalize();
            if (bulk) detail::CreateCatalogueIndexes(db);
            transaction.Commit();
        });
}

}  // namespace patchdb
