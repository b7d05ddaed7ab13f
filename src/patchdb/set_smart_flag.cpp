#include <ctime>
#include <unordered_map>

#include "patchdb/db_operation.h"
#include "patchdb/local_time_text.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "platform/text.h"
#include "shell/log_writer.h"

namespace patchdb {
namespace {

constexpr char kTag[] = "NuvPatchLibraryLogic::SetSmartFlag";
constexpr char kFlagKnown[] = "UPDATE HostSysLeakScanInfo SET Category = Category | 4 WHERE Bulletin_url = ? ";
constexpr char kRememberUnknown[] =
    "INSERT INTO UnknownSysLeakScanInfo (Bulletin_url, State, Add_Date ) SELECT ?, 1, ? WHERE (SELECT COUNT(*) = 0 "
    "FROM UnknownSysLeakScanInfo WHERE bulletin_url = ?)";
constexpr size_t kLongUrl = 512;

void LogLongUrl(int line, const std::string& url) { NUV_LOG(kTag, line, "address:%s , len > 512", url.c_str()); }

// The first PatchList record of each URL, by its lower-cased URL: one lookup per
// requested URL instead of a walk through the list.
std::unordered_map<std::string, PatchFileRecord*> FirstRecordByUrl(const PatchFileList& list) {
    std::unordered_map<std::string, PatchFileRecord*> byUrl;
    byUrl.reserve(list.size());
    for (const auto& record : list) byUrl.emplace(FoldKey(record->DownURL.Ansi()), record.get());
    return byUrl;
}

// The first record of each URL the requests can find. With the catalogue not in memory,
// only the rows of the requested addresses are read (into `candidates`), unless a request
// names its record in other letters: that record is marked in memory only (the table
// compares addresses as stored), which takes the catalogue in memory.
std::unordered_map<std::string, PatchFileRecord*> RecordsOfRequests(const std::wstring& path,
                                                                    const std::vector<std::wstring>& urls,
                                                                    PatchFileList& candidates) {
    constexpr size_t kLookedUpAtMost = 4000;
    if (!PatchList().empty() || urls.empty()) return FirstRecordByUrl(PatchList());
    std::vector<std::string> ansi;
    for (const auto& url : urls) {
        if (!platform::IsAscii(url)) return FirstRecordByUrl(GetPatchList());
        ansi.push_back(detail::ToDbText(url));
    }
    if (ansi.size() > kLookedUpAtMost || GetPatchListFromLocalDB(path, RowsOfUrlsAnyCase(ansi), candidates) != kResultOk)
        return FirstRecordByUrl(GetPatchList());
    auto byUrl = FirstRecordByUrl(candidates);
    for (const std::string& url : ansi)
        if (auto it = byUrl.find(FoldKey(url)); it != byUrl.end() && it->second->DownURL.Ansi() != url)
            return FirstRecordByUrl(GetPatchList());
    return byUrl;
}

}  // namespace

int SetSmartFlag(const std::wstring& path, const std::vector<std::wstring>& urls, const SyncProgress& progress) {
    return detail::RunOnDatabase({kTag, 543, 557, 0}, path, [&](CppSQLite3DB& db, detail::OperationState&) {
        CppSQLite3Statement flagKnown = db.Prepare(kFlagKnown);
        CppSQLite3Statement rememberUnknown = db.Prepare(kRememberUnknown);
        const std::string now = LocalTimeText();
        PatchFileList candidates;
        const auto byUrl = RecordsOfRequests(path, urls, candidates);
        detail::BatchTransaction transaction(db);
        int32_t position = 0;
        for (const auto& url : urls) {
            ++position;
            const std::string dbUrl = detail::ToDbText(url);
            auto known = byUrl.find(FoldKey(url));
            if (known != byUrl.end()) {
                PatchFileRecord* record = known->second;
                if (record->Category & kCategoryRequested) continue;
                record->Category |= kCategoryRequested;
                if (url.size() > kLongUrl) LogLongUrl(585, dbUrl);
                CatalogueRowsWritten();
                flagKnown.BindText(1, dbUrl);
                flagKnown.Execute();
            } else {
                if (url.size() > kLongUrl) LogLongUrl(602, dbUrl);
                rememberUnknown.BindText(1, dbUrl);
                rememberUnknown.BindText(2, now);
                rememberUnknown.BindText(3, dbUrl);
                rememberUnknown.Execute();
            }
            progress.Report(kSyncSmartFlagged, position);
        }
        transaction.Commit();
    });
}

}  // namespace patchdb
