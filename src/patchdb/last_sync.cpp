// When the catalogue was last brought up to date in full, for whoever asks how the
// installation stands. Seconds since the epoch, in ConfigurationInfo.
#include <string>

#include "patchdb/db_operation.h"
#include "patchdb/patch_queries.h"

namespace patchdb {
namespace {

constexpr char kTag[] = "NuvPatchLibraryLogic::LastSync";
constexpr char kKey[] = "lastsync";

}  // namespace

int SetLastSyncTime(const std::wstring& path, int64_t seconds) {
    return detail::RunOnDatabase({kTag, __LINE__, __LINE__, 0}, path, [&](CppSQLite3DB& db, detail::OperationState&) {
        if (!db.TableExists("ConfigurationInfo"))
            db.ExecScript("CREATE TABLE ConfigurationInfo (ID INTEGER PRIMARY KEY, KeyName VARCHAR(32), KeyValue "
                          "VARCHAR(128));");
        detail::WriteSetting(db, kKey, std::to_string(seconds));
    });
}

int GetLastSyncTime(const std::wstring& path, int64_t& seconds) {
    seconds = 0;
    return detail::RunOnDatabase({kTag, __LINE__, __LINE__, 0}, path, [&](CppSQLite3DB& db, detail::OperationState&) {
        if (!db.TableExists("ConfigurationInfo")) return;
        const std::optional<std::string> value = detail::ReadSetting(db, kKey);
        if (!value || value->empty() || value->size() > 18) return;
        for (char c : *value)
            if (c < '0' || c > '9') return;
        seconds = std::stoll(*value);
    });
}

}  // namespace patchdb
