/*
 * Reads the download URLs of the catalogue table into a list without repeats, in the order the
 * query returns them: A, B, A gives A, B.
 */
#include <functional>
#include <string_view>

#include "patchdb/db_operation.h"
#include "patchdb/patch_queries.h"
#include "patchdb/position_table.h"

namespace patchdb {

int GetCatalogueUrls(const std::wstring& path, std::vector<std::string>& urls) {
    urls.clear();
    return detail::RunOnDatabase(
        {"NuvPatchLibraryLogic::GetCatalogueUrls", __LINE__, __LINE__, __LINE__}, path,
        [&](CppSQLite3DB& db, detail::OperationState& state) {
            detail::PositionTable seen;  // the first row of a URL stands for it, as in a whole reading
            CppSQLite3Query query = db.Query("SELECT Bulletin_url FROM HostSysLeakScanInfo");
            state.looping = true;
            for (; !query.AtEnd(); query.Next()) {
                const std::string_view url = query.TextColumnView(0);
                const size_t hash = std::hash<std::string_view>{}(url);
                // The table holds hashes and positions in urls, so the text itself is compared
                // too; otherwise two URLs with equal hashes would count as one.
                if (seen.Find(hash, [&](size_t at) { return urls[at] == url; }) != detail::PositionTable::kNone) continue;
                // The size before the append is the position the new URL takes.
                seen.Insert(hash, urls.size());
                urls.emplace_back(url);
            }
        });
}

}  // namespace patchdb
