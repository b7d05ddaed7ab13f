#include <functional>

#include "patchdb/db_operation.h"
#include "patchdb/patch_queries.h"
#include "patchdb/patch_record.h"
#include "patchdb/row_selection.h"

namespace patchdb {
namespace {

constexpr char kCountRows[] = "SELECT count(*) FROM HostSysLeakScanInfo";

int Count(const std::wstring& path, const std::function<void(CppSQLite3DB&)>& count) {
    return detail::RunOnDatabase({"NuvPatchLibraryLogic::CountCatalogue", __LINE__, __LINE__, __LINE__}, path,
                                 [&](CppSQLite3DB& db, detail::OperationState&) { count(db); });
}

}  // namespace

int CountCatalogue(const std::wstring& path, CatalogueCounts& counts) {
    counts = {};
    // SQLite counts a whole table from its smallest index's pages; the downloaded and the
    // hidden rows, the few, are found through the flags' indexes.
    static const std::string kCountOthers =
        "SELECT count(*) FROM (SELECT rowid FROM HostSysLeakScanInfo WHERE " + RowsWithState(kStateDownloaded).where +
        " UNION SELECT rowid FROM HostSysLeakScanInfo WHERE " + RowsWithCategory(kCategoryHidden).where + ")";
    return Count(path, [&](CppSQLite3DB& db) {
        counts.rows = db.Query(kCountRows).Int64Column(0);
        counts.undownloaded = counts.rows - db.Query(kCountOthers).Int64Column(0);
    });
}

int CountCatalogueRows(const std::wstring& path, int64_t& rows) {
    rows = 0;
    return Count(path, [&](CppSQLite3DB& db) { rows = db.Query(kCountRows).Int64Column(0); });
}

int CountCatalogueRecords(const std::wstring& path, int64_t& records) {
    records = 0;
    // A whole reading keeps the first row of each address: the distinct addresses, which
    // their index lists in order.
    return Count(path, [&](CppSQLite3DB& db) {
        records = db.Query("SELECT count(DISTINCT Bulletin_url) FROM HostSysLeakScanInfo").Int64Column(0);
    });
}

}  // namespace patchdb
