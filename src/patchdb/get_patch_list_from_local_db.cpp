#include <algorithm>
#include <cstdint>
#include <memory_resource>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "patchdb/db_operation.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "shell/log_writer.h"

namespace patchdb {
namespace {

constexpr char kTag[] = "NuvPatchLibraryLogic::GetPatchListFromLocalDB";
constexpr char kSelect[] =
    "SELECT KBID, Issueddate, OSName,OffiName, OSSpID, Severity, Bulletin_url, State, Category, Name, Size FROM "
    "HostSysLeakScanInfo";
constexpr char kCount[] = "SELECT count(*) FROM HostSysLeakScanInfo";
enum Column { kKbid, kIssueddate, kOsName, kOffiName, kOsSpId, kSeverity, kBulletinUrl, kState, kCategory, kName, kSize };

// The program before 64-bit sizes kept only the low 32 bits, which read back negative
// for files of 2 GiB or more; such a value is the unsigned 32-bit size.
int64_t StoredSize(int64_t value) { return value < 0 ? static_cast<int64_t>(static_cast<uint32_t>(value)) : value; }

}  // namespace

int GetPatchListFromLocalDB(const std::wstring& path) {
    using detail::FromDbText;
    PatchFileList& list = PatchList();
    int result = detail::RunOnDatabase({kTag, 356, 370, 425}, path, [&](CppSQLite3DB& db, detail::OperationState& state) {
        // Sized up front, the maps and the list never rehash or move while a large
        // catalogue loads.
        const size_t rows = static_cast<size_t>(std::max(0, db.Scalar(kCount)));
        list.reserve(list.size() + rows);
        // Keys view strings inside the records, which stay where they are. The maps live
        // for this load only: their nodes come from one arena released at the end.
        std::pmr::monotonic_buffer_resource arena;
        std::pmr::unordered_set<std::wstring_view> seenUrls(rows, &arena);
        std::pmr::unordered_map<std::wstring_view, std::shared_ptr<PatchKbRecord>> kbById(rows, &arena);
        std::wstring kbid;  // reused for every lookup

        CppSQLite3Query query = db.Query(kSelect);
        state.looping = true;
        for (; !query.AtEnd(); query.Next()) {
            auto record = std::make_unique<PatchFileRecord>();
            record->DownURL = FromDbText(query.TextColumnView(kBulletinUrl));
            if (!seenUrls.insert(record->DownURL).second) continue;  // the first row of a URL wins

            detail::AssignFromDbText(kbid, query.TextColumnView(kKbid));
            auto kb = kbById.find(kbid);
            if (kb == kbById.end()) {
                record->KB = std::make_shared<PatchKbRecord>();
                record->KB->KBID = kbid;
                record->KB->Name = FromDbText(query.TextColumnView(kName));
                record->KB->Pubdate = FromDbText(query.TextColumnView(kIssueddate));
                record->KB->Severity = query.IntColumn(kSeverity);
                kbById.emplace(record->KB->KBID, record->KB);
            } else {
                record->KB = kb->second;  // later rows of a KBID share the first one's record
            }
            record->OSName = FromDbText(query.TextColumnView(kOsName));
            record->OffiName = FromDbText(query.TextColumnView(kOffiName));
            const std::string spId = std::to_string(query.IntColumn(kOsSpId));  // to_wstring goes through swprintf
            record->OSSpID.assign(spId.begin(), spId.end());
            record->Size = StoredSize(query.Int64Column(kSize));
            record->FileName = FileNameFromUrl(record->DownURL);
            record->Category = static_cast<uint32_t>(query.IntColumn(kCategory));
            record->State = static_cast<uint32_t>(query.IntColumn(kState));
            list.push_back(std::move(record));
        }
    });
    if (result == kResultOk) NUV_LOG(kTag, 431, "Get %d patch(s)", static_cast<int>(list.size()));
    return result;
}

}  // namespace patchdb
