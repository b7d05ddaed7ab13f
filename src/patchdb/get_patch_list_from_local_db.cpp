#include <algorithm>
#include <cstdint>
#include <string_view>

#include "patchdb/db_operation.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "patchdb/position_table.h"
#include "patchdb/record_rows.h"
#include "shell/log_writer.h"

namespace patchdb {
namespace {

constexpr char kTag[] = "NuvPatchLibraryLogic::GetPatchListFromLocalDB";
const std::string kSelect = std::string("SELECT ") + detail::kRecordColumns + " FROM HostSysLeakScanInfo";

}  // namespace

int GetPatchListFromLocalDB(const std::wstring& path, const RowSelection& selection) {
    const int result = GetPatchListFromLocalDB(path, selection, PatchList());
    PatchListChanged();
    return result;
}

int GetPatchListFromLocalDB(const std::wstring& path, const RowSelection& selection, PatchFileList& list) {
    int result = detail::RunOnDatabase({kTag, 356, 370, 425}, path, [&](CppSQLite3DB& db, detail::OperationState& state) {
        // URLs and KB numbers are matched on their bytes. The tables hold positions in the
        // list, whose records hold the text.
        detail::PositionTable seenUrls, kbById;
        detail::RecordRows reader;
        // The largest row number bounds the rows, and SQLite finds it without a scan; after
        // many deletions it overstates them, hence the cap.
        if (selection.Everything()) {
            constexpr int64_t kReservedAtMost = 1 << 20;
            CppSQLite3Query last = db.Query("SELECT max(rowid) FROM HostSysLeakScanInfo");
            const auto rows = static_cast<size_t>(std::clamp<int64_t>(last.Int64Column(0), 0, kReservedAtMost));
            last.Finalize();
            list.reserve(list.size() + rows);
            seenUrls.Reserve(rows);
            kbById.Reserve(rows);
        }

        // Rows in the table's order, as a whole reading gives them, whichever index finds them.
        // A selection reads every row of the updates it touches, so that each record has the
        // KB text of its update's first row, as in a whole reading.
        // Written as row numbers of two lookups, which SQLite answers from the indexes.
        CppSQLite3Statement select = db.Prepare(
            selection.Everything()
                ? std::string(kSelect)
                : std::string(kSelect) + " WHERE rowid IN (SELECT rowid FROM HostSysLeakScanInfo WHERE " + selection.where +
                      " UNION SELECT rowid FROM HostSysLeakScanInfo WHERE KBID COLLATE NOCASE IN (SELECT KBID FROM "
                      "HostSysLeakScanInfo WHERE " + selection.where + ")) ORDER BY rowid");
        const size_t bound = selection.params.size();
        for (size_t i = 0; i < 2 * bound; ++i) select.BindText(static_cast<int>(i + 1), selection.params[i % bound]);
        CppSQLite3Query query = select.ExecuteQuery();
        const size_t firstOfThis = list.size();
        state.looping = true;
        for (; !query.AtEnd(); query.Next()) {
            // The two tables' slots are asked for first and looked at once the record is made.
            const std::string_view url = query.TextColumnView(detail::kBulletinUrl);
            const size_t urlHash = std::hash<std::string_view>{}(url);
            seenUrls.Prefetch(urlHash);
            // The files of an update mostly follow one another: such a row shares the record
            // before it without a lookup.
            const std::string_view kbid = query.TextColumnView(detail::kKbid);
            const bool kbOfLast = list.size() > firstOfThis && list.back()->KB->KBID.Ansi() == kbid;
            const size_t kbHash = kbOfLast ? 0 : std::hash<std::string_view>{}(kbid);
            if (!kbOfLast) kbById.Prefetch(kbHash);

            auto record = std::make_unique<PatchFileRecord>();
            reader.Fill(query, *record);
            const std::string& ownUrl = record->DownURL.Ansi();
            auto sameUrl = [&](size_t at) { return list[at]->DownURL.Ansi() == ownUrl; };
            if (seenUrls.Find(urlHash, sameUrl) != detail::PositionTable::kNone) continue;  // the first row wins

            if (kbOfLast) {
                record->KB = list.back()->KB;
            } else {
                const size_t kb = kbById.Find(kbHash, [&](size_t at) { return list[at]->KB->KBID.Ansi() == kbid; });
                if (kb == detail::PositionTable::kNone) {
                    record->KB = reader.Kb(query);
                    kbById.Insert(kbHash, list.size());
                } else {
                    record->KB = list[kb]->KB;  // later rows of a KBID share the first one's record
                }
            }
            seenUrls.Insert(urlHash, list.size());
            list.push_back(std::move(record));
        }
    });
    if (result == kResultOk) NUV_LOG(kTag, 431, "Get %d patch(s)", static_cast<int>(list.size()));
    return result;
}

}  // namespace patchdb
