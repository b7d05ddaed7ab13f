// The catalogue, whole in the order of the "not downloaded" list or the selected rows, a
// record at a time: a command that lists or counts a million records holds one of them.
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

// Each row of the query as a record of its own, dropped after its visit.
void VisitRows(CppSQLite3Query& query, detail::OperationState& state, const std::function<void(const PatchFileRecord&)>& visit) {
    detail::RecordRows reader;
    state.looping = true;
    for (; !query.AtEnd(); query.Next()) {
        PatchFileRecord record;
        record.KB = reader.Kb(query);
        reader.Fill(query, record);
        visit(record);
    }
}

}  // namespace

int ForEachLatestFirst(const std::wstring& path, const std::function<void(const PatchFileRecord&)>& visit) {
    return detail::RunOnDatabase({"NuvPatchLibraryLogic::ForEachLatestFirst", __LINE__, __LINE__, __LINE__}, path,
                                 [&](CppSQLite3DB& db, detail::OperationState& state) {
                                     CppSQLite3Query query = db.Query(kLatestFirst);
                                     VisitRows(query, state, visit);
                                 });
}

int ForEachRecordOf(const std::wstring& path, const std::vector<RowSelection>& selections,
                    const std::function<void(const PatchFileRecord&)>& visit) {
    std::string rows;
    std::vector<std::string> params;
    for (const RowSelection& selection : selections) {
        rows += std::string(rows.empty() ? "" : " UNION ") + "SELECT rowid FROM HostSysLeakScanInfo" +
                (selection.Everything() ? "" : " WHERE " + selection.where);
        params.insert(params.end(), selection.params.begin(), selection.params.end());
    }
    if (rows.empty()) rows = "SELECT rowid FROM HostSysLeakScanInfo WHERE " + std::string(RowSelection::kNothing);
    const std::string sql = std::string("SELECT ") + detail::kRecordColumns + " FROM HostSysLeakScanInfo AS h WHERE h.rowid IN (" +
                            rows + ") AND h.rowid = (SELECT min(rowid) FROM HostSysLeakScanInfo WHERE Bulletin_url = "
                                   "h.Bulletin_url) ORDER BY h.rowid";
    return detail::RunOnDatabase({"NuvPatchLibraryLogic::ForEachRecordOf", __LINE__, __LINE__, __LINE__}, path,
                                 [&](CppSQLite3DB& db, detail::OperationState& state) {
                                     CppSQLite3Statement select = db.Prepare(sql);
                                     for (size_t i = 0; i < params.size(); ++i)
                                         select.BindText(static_cast<int>(i + 1), params[i]);
                                     CppSQLite3Query query = select.ExecuteQuery();
                                     VisitRows(query, state, visit);
                                 });
}

}  // namespace patchdb
