#include <algorithm>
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

// Whether column bytes read as `text`: ASCII compared as it stands, other text converted.
bool SameText(std::string_view bytes, const std::wstring& text) {
    if (bytes.size() != text.size()) {
        for (unsigned char c : bytes)
            if (c >= 0x80) return detail::FromDbText(bytes) == text;
        return false;
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) return detail::FromDbText(bytes) == text;
        if (static_cast<wchar_t>(c) != text[i]) return false;
    }
    return true;
}

constexpr size_t kNamesKept = 64;  // distinct lists converted once; real catalogues have about ten

}  // namespace

int GetPatchListFromLocalDB(const std::wstring& path) {
    using detail::FromDbText;
    PatchFileList& list = PatchList();
    int result = detail::RunOnDatabase({kTag, 356, 370, 425}, path, [&](CppSQLite3DB& db, detail::OperationState& state) {
        // URLs and KB numbers are matched on the column bytes, before any conversion: a row
        // whose URL came before costs no record. The tables hold positions in the list, whose
        // records hold the text.
        detail::PositionTable seenUrls, kbById;
        // The system and Office names are a handful of lists repeated over the catalogue:
        // each is converted once.
        std::vector<std::pair<std::string, std::wstring>> names;
        auto name = [&names](std::string_view bytes) -> const std::wstring& {
            for (const auto& [raw, text] : names)
                if (raw == bytes) return text;
            if (names.size() == kNamesKept) names.pop_back();
            names.emplace_back(bytes, FromDbText(bytes));
            return names.back().second;
        };

        CppSQLite3Query query = db.Query(kSelect);
        state.looping = true;
        for (; !query.AtEnd(); query.Next()) {
            const std::string_view url = query.TextColumnView(kBulletinUrl);
            const size_t urlHash = std::hash<std::string_view>{}(url);
            auto sameUrl = [&](size_t at) { return SameText(url, list[at]->DownURL); };
            if (seenUrls.Find(urlHash, sameUrl) != detail::PositionTable::kNone) continue;  // the first row wins

            auto record = std::make_unique<PatchFileRecord>();
            record->DownURL = FromDbText(url);
            const std::string_view kbid = query.TextColumnView(kKbid);
            const size_t kbHash = std::hash<std::string_view>{}(kbid);
            const size_t kb = kbById.Find(kbHash, [&](size_t at) { return SameText(kbid, list[at]->KB->KBID); });
            if (kb == detail::PositionTable::kNone) {
                record->KB = std::make_shared<PatchKbRecord>();
                record->KB->KBID = FromDbText(kbid);
                record->KB->Name = FromDbText(query.TextColumnView(kName));
                record->KB->Pubdate = FromDbText(query.TextColumnView(kIssueddate));
                record->KB->Severity = query.IntColumn(kSeverity);
                kbById.Insert(kbHash, list.size());
            } else {
                record->KB = list[kb]->KB;  // later rows of a KBID share the first one's record
            }
            record->OSName = name(query.TextColumnView(kOsName));
            record->OffiName = name(query.TextColumnView(kOffiName));
            const std::string spId = std::to_string(query.IntColumn(kOsSpId));  // to_wstring goes through swprintf
            record->OSSpID.assign(spId.begin(), spId.end());
            record->Size = StoredSize(query.Int64Column(kSize));
            record->FileName = FileNameFromUrl(record->DownURL);
            record->Category = static_cast<uint32_t>(query.IntColumn(kCategory));
            record->State = static_cast<uint32_t>(query.IntColumn(kState));
            seenUrls.Insert(urlHash, list.size());
            list.push_back(std::move(record));
        }
    });
    if (result == kResultOk) NUV_LOG(kTag, 431, "Get %d patch(s)", static_cast<int>(list.size()));
    return result;
}

}  // namespace patchdb
