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
        db.ExecScript("begin transaction");
        db.ExecScript(std::string("DELETE FROM ConfigurationInfo WHERE KeyName = '") + kKey + "'");
        if (pending) db.ExecScript(std::string("INSERT INTO ConfigurationInfo (KeyName, KeyValue) VALUES('") + kKey + "', '1')");
        db.ExecScript("commit transaction");
    });
}

int GetPendingMerge(const std::wstring& path, bool& pending) {
    pending = false;
    return detail::RunOnDatabase({kTag, __LINE__, __LINE__, 0}, path, [&](CppSQLite3DB& db, detail::OperationState&) {
        if (db.TableExists("ConfigurationInfo"))
            pending = db.Scalar(std::string("SELECT count(*) FROM ConfigurationInfo WHERE KeyName = '") + kKey + "'") > 0;
    });
}

}  // namespace patchdb
