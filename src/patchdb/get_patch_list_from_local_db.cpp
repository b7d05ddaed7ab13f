#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "patchdb/db_operation.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "patchdb/position_table.h"
#include "shell/log_writer.h"

namespace patchdb {
namespace {

constexpr char kTag[] = "NuvPatchLibraryLogic::GetPatchListFromLocalDB";
constexpr char kSelect[] =
    "SELECT KBID, Issueddate, OSName,OffiName, OSSpID, Severity, Bulletin_url, State, Category, Name, Size FROM "
    "HostSysLeakScanInfo";
enum Column { kKbid, kIssueddate, kOsName, kOffiName, kOsSpId, kSeverity, kBulletinUrl, kState, kCategory, kName, kSize };

// The program before 64-bit sizes kept only the low 32 bits, which read back negative
// for files of 2 GiB or more; such a value is the unsigned 32-bit size.
int64_t StoredSize(int64_t value) { return value < 0 ? static_cast<int64_t>(static_cast<uint32_t>(value)) : value; }

// The system and Office name lists and the service-pack numbers are a handful of values
// repeated over the catalogue: the last few seen are matched on their bytes, so most rows
// find theirs without the process-wide table.
class RecentTexts {
public:
    SharedText Get(std::string_view bytes) {
        if (recent_[last_].Ansi() == bytes) return recent_[last_];
        for (size_t i = 0; i < kKept; ++i) {
            if (recent_[i].Ansi() == bytes) {
                last_ = i;
                return recent_[i];
            }
        }
        last_ = next_++ % kKept;
        recent_[last_] = SharedText::FromAnsi(bytes);
        return recent_[last_];
    }

private:
    static constexpr size_t kKept = 16;
    std::array<SharedText, kKept> recent_{};
    size_t last_ = 0, next_ = 0;
};

}  // namespace

int GetPatchListFromLocalDB(const std::wstring& path, const RowSelection& selection) {
    PatchFileList& list = PatchList();
    int result = detail::RunOnDatabase({kTag, 356, 370, 425}, path, [&](CppSQLite3DB& db, detail::OperationState& state) {
        // URLs and KB numbers are matched on the column bytes: a row whose URL came before
        // costs no record. The tables hold positions in the list, whose records hold the text.
        detail::PositionTable seenUrls, kbById;
        RecentTexts names, spIds;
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
        state.looping = true;
        for (; !query.AtEnd(); query.Next()) {
            const std::string_view url = query.TextColumnView(kBulletinUrl);
            const size_t urlHash = std::hash<std::string_view>{}(url);
            auto sameUrl = [&](size_t at) { return list[at]->DownURL.Ansi() == url; };
            if (seenUrls.Find(urlHash, sameUrl) != detail::PositionTable::kNone) continue;  // the first row wins

            auto record = std::make_unique<PatchFileRecord>();
            record->DownURL = AnsiText::FromAnsi(url);
            const std::string_view kbid = query.TextColumnView(kKbid);
            const size_t kbHash = std::hash<std::string_view>{}(kbid);
            const size_t kb = kbById.Find(kbHash, [&](size_t at) { return list[at]->KB->KBID.Ansi() == kbid; });
            if (kb == detail::PositionTable::kNone) {
                record->KB = std::make_shared<PatchKbRecord>();
                record->KB->KBID = AnsiText::FromAnsi(kbid);
                record->KB->Name = AnsiText::FromAnsi(query.TextColumnView(kName));
                record->KB->Pubdate = AnsiText::FromAnsi(query.TextColumnView(kIssueddate));
                record->KB->Severity = query.IntColumn(kSeverity);
                kbById.Insert(kbHash, list.size());
            } else {
                record->KB = list[kb]->KB;  // later rows of a KBID share the first one's record
            }
            record->OSName = names.Get(query.TextColumnView(kOsName));
            record->OffiName = names.Get(query.TextColumnView(kOffiName));
            char spId[16];
            const auto printed = std::to_chars(spId, spId + sizeof spId, query.IntColumn(kOsSpId));
            record->OSSpID = spIds.Get(std::string_view(spId, static_cast<size_t>(printed.ptr - spId)));
            record->Size = StoredSize(query.Int64Column(kSize));
            record->Category = static_cast<uint32_t>(query.IntColumn(kCategory));
            record->State = static_cast<uint32_t>(query.IntColumn(kState));
            seenUrls.Insert(urlHash, list.size());
            list.push_back(std::move(record));
        }
    });
    PatchListChanged();
    if (result == kResultOk) NUV_LOG(kTag, 431, "Get %d patch(s)", static_cast<int>(list.size()));
    return result;
}

}  // namespace patchdb
