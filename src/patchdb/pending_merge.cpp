// The record that library data files were replaced and their catalogue is not merged
// into the database yet. It is written before the first new data file is installed and
// removed once the merge has completed, so a run that stops in between (killed, power
// lost, database full) leaves it behind and the next run merges although the installed
// files then look current.
#include "patchdb/db_operation.h"
#include "patchdb/patch_queries.h"

namespace patchdb {
namespace {

constexpr char kTag[] = "NuvPatchLibraryLogic::PendingMerge";
constexpr char kKey[] = "pendingmerge";

}  // namespace

int SetPendingMerge(const std::wstring& path, bool pending) {
    return detail::RunOnDatabase({kTag, __LINE__, __LINE__, 0}, path, [&](CppSQLite3DB& db, detail::OperationState&) {
        // A database of the previous program has no settings table; an empty one still
        // reads as that version.
        if (!db.TableExists("ConfigurationInfo"))
            db.ExecScript("CREATE TABLE ConfigurationInfo (ID INTEGER PRIMARY KEY, KeyName VARCHAR(32), KeyValue "
                          "VARCHAR(128));");
        // The record must be on the disk before a data file is replaced.
        if (pending) db.ExecScript("PRAGMA synchronous=FULL");
        detail::WriteSetting(db, kKey, pending ? std::optional<std::string>("1") : std::nullopt);
    });
}

int GetPendingMerge(const std::wstring& path, bool& pending) {
    pending = false;
    return detail::RunOnDatabase({kTag, __LINE__, __LINE__, 0}, path, [&](CppSQLite3DB& db, detail::OperationState&) {
        if (db.TableExists("ConfigurationInfo")) pending = detail::ReadSetting(db, kKey).has_value();
    });
}

}  // namespace patchdb
