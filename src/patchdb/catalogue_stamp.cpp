// What the installed library data files held when they were last read whole: their names
// and checksums, and how many distinct download URLs they list. A run whose files are
// still those needs not read them to see that the catalogue is current. Only a shortcut:
// without the record, or with a database that refuses it, the files are read again.
#include "patchdb/cpp_sqlite3.h"
#include "patchdb/db_operation.h"
#include "patchdb/patch_queries.h"
#include "platform/files.h"
#include "platform/text.h"

namespace patchdb {
namespace {

constexpr char kKey[] = "catalogueurls";

}  // namespace

bool GetCatalogueStamp(const std::wstring& path, std::string& stamp) {
    stamp.clear();
    if (!platform::FileOpenable(path)) return false;
    try {
        CppSQLite3DB db;
        detail::OpenDatabase(db, path);
        if (!db.TableExists("ConfigurationInfo")) return false;
        std::optional<std::string> value = detail::ReadSetting(db, kKey);
        if (!value) return false;
        stamp = std::move(*value);
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

void SetCatalogueStamp(const std::wstring& path, const std::string& stamp) {
    if (!platform::FileOpenable(path)) return;
    try {
        CppSQLite3DB db;
        detail::OpenDatabase(db, path);
        if (db.TableExists("ConfigurationInfo")) detail::WriteSetting(db, kKey, stamp);
    } catch (const CppSQLite3Exception&) {
    }
}

}  // namespace patchdb
