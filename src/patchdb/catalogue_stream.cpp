// The whole catalogue in the order of the "not downloaded" list, a record at a time: a
// command that lists a million records holds one of them, not all.
#include "patchdb/db_operation.h"
#include "patchdb/patch_queries.h"
#include "patchdb/record_rows.h"

namespace patchdb {
namespace {

// Each URL's first row, with the KB text of its KB number's first row, as a whole reading
// gives them; latest publication date first, equal dates in the table's order. The KB
// number is looked up in its index (which ignores case) and then compared exactly.
const std::string kLatestFirst =
    "SELECT h.KBID, coalesce(k.Issueddate, h.Issueddate), h.OSName, h.OffiName, h.OSSpID, "
    "coalesce(k.Severity, h.Severity), h.Bulletin_url, h.State, h.Category, coalesce(k.Name, h.Name), h.Size "
    "FROM HostSysLeakScanInfo AS h LEFT JOIN HostSysLeakScanInfo AS k ON k.rowid = "
    "(SELECT min(rowid) FROM HostSysLeakScanInfo WHERE KBID = h.KBID COLLATE NOCASE AND KBID = h.KBID) "
    "WHERE h.rowid = (SELECT min(rowid) FROM HostSysLeakScanInfo WHERE Bulletin_url = h.Bulletin_url) "
    "ORDER BY 2 DESC, h.rowid";

}  // namespace

int ForEachLatestFirst(const std::wstring& path, const std::function<void(const PatchFileRecord&)>& visit) {
    return detail::RunOnDatabase({"NuvPatchLibraryLogic::ForEachLatestFirst", __LINE__, __LINE__, __LINE__}, path,
                                 [&](CppSQLite3DB& db, detail::OperationState& state) {
                                     detail::RecordRows reader;
                                     CppSQLite3Query query = db.Query(kLatestFirst);
                                     state.looping = true;
                                     for (; !query.AtEnd(); query.Next()) {
                                         PatchFileRecord record;
                                         record.KB = reader.Kb(query);
                                         reader.Fill(query, record);
                                         visit(record);
                                     }
                                 });
}

}  // namespace patchdb
