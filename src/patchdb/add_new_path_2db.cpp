#include "patchdb/db_operation.h"
#include "patchdb/patch_queries.h"
#include "patchdb/record_values.h"

namespace patchdb {
namespace {
constexpr char kInsert[] =
    "INSERT INTO HostSysLeakScanInfo (Bulletin_url, KBID, Name, Issueddate, Severity, OSName, OSSpID, Category, "
    "State, OffiName, Size) VALUES( ?, ?, ?, ?, ?, ?, ?, ?, ?, ? , ? ); ";
}  // namespace

int AddNewPath2DB(const std::wstring& path, const PatchFileList& records, const SyncProgress& progress) {
    if (records.empty()) return kResultOk;
    using detail::ToDbText;
    return detail::RunOnDatabase(
        {"NuvPatchLibraryLogic::AddNewPath2DB", 1321, 1335, 0}, path,
        [&](CppSQLite3DB& db, detail::OperationState&) {
            CppSQLite3Statement insert = db.Prepare(kInsert);
            detail::BatchTransaction transaction(db);
            progress.SetTotal(static_cast<int32_t>(records.size()));
            int32_t done = 0;
            for (const auto& record : records) {
                const PatchKbRecord* kb = record->KB.get();
                insert.BindText(1, ToDbText(record->DownURL));
                insert.BindText(2, kb ? ToDbText(kb->KBID) : std::string());
                insert.BindText(3, kb ? ToDbText(kb->Name) : std::string());
                insert.BindText(4, kb ? ToDbText(kb->Pubdate) : std::string());
                insert.BindInt(5, kb ? kb->Severity : 0);
                insert.BindText(6, ToDbText(record->OSName));
                insert.BindInt(7, detail::IntegerOfText(record->OSSpID));
                insert.BindInt(8, static_cast<int>(record->Category));
                insert.BindInt(9, static_cast<int>(record->State.load()));
                insert.BindText(10, ToDbText(record->OffiName));
                insert.BindInt64(11, record->Size);  // the full size, never its low 32 bits
                insert.Execute();
                progress.Report(kSyncRecordInserted, ++done);
            }
            transaction.Commit();
        });
}

}  // namespace patchdb
