#include <cstdint>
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
enum Column { kKbid, kIssueddate, kOsName, kOffiName, kOsSpId, kSeverity, kBulletinUrl, kState, kCategory, kName, kSize };

// The program before 64-bit sizes kept only the low 32 bits, which read back negative
// for files of 2 GiB or more; such a value is the unsigned 32-bit size.
int64_t StoredSize(int64_t value) { return value < 0 ? static_cast<int64_t>(static_cast<uint32_t>(value)) : value; }

}  // namespace

int GetPatchListFromLocalDB(const std::wstring& path) {
    using detail::FromDbText;
    PatchFileList& list = PatchList();
    int result = detail::RunOnDatabase({kTag, 356, 370, 425}, path, [&](CppSQLite3DB& db, detail::OperationState& state) {
        CppSQLite3Query query = db.Query(kSelect);
        state.looping = true;
        // Keys view strings inside the records, which stay where they are.
        std::unordered_set<std::wstring_view> seenUrls;
        std::unordered_map<std::wstring_view, std::shared_ptr<PatchKbRecord>> kbById;
        for (; !query.AtEnd(); query.Next()) {
            std::wstring url = FromDbText(query.TextColumnView(kBulletinUrl));
            if (seenUrls.count(url)) continue;

            auto record = std::make_unique<PatchFileRecord>();
            std::wstring kbid = FromDbText(query.TextColumnView(kKbid));
            auto kb = kbById.find(kbid);
            if (kb == kbById.end()) {
                auto created = std::make_shared<PatchKbRecord>();
                created->KBID = std::move(kbid);
                created->Name = FromDbText(query.TextColumnView(kName));
                created->Pubdate = FromDbText(query.TextColumnView(kIssueddate));
                created->Severity = query.IntColumn(kSeverity);
                kb = kbById.emplace(created->KBID, created).first;
            }
            record->KB = kb->second;
            record->OSName = FromDbText(query.TextColumnView(kOsName));
            record->OffiName = FromDbText(query.TextColumnView(kOffiName));
            record->OSSpID = std::to_wstring(query.IntColumn(kOsSpId));
            record->DownURL = std::move(url);
            record->Size = StoredSize(query.Int64Column(kSize));
            record->FileName = FileNameFromUrl(record->DownURL);
            record->Category = static_cast<uint32_t>(query.IntColumn(kCategory));
            record->State = static_cast<uint32_t>(query.IntColumn(kState));
            seenUrls.insert(record->DownURL);
            list.push_back(std::move(record));
        }
    });
    if (result == kResultOk) NUV_LOG(kTag, 431, "Get %d patch(s)", static_cast<int>(list.size()));
    return result;
}

}  // namespace patchdb
