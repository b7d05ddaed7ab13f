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

constexpr char kStampKey[] = "catalogueurls";
constexpr char kChecksumsKey[] = "datafilecrcs";

bool GetQuietly(const std::wstring& path, const char* key, std::string& value) {
    value.clear();
    if (!platform::FileOpenable(path)) return false;
    try {
        CppSQLite3DB db;
        detail::OpenDatabase(db, path);
        if (!db.TableExists("ConfigurationInfo")) return false;
        std::optional<std::string> stored = detail::ReadSetting(db, key);
        if (!stored) return false;
        value = std::move(*stored);
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

void SetQuietly(const std::wstring& path, const char* key, const std::string& value) {
    if (!platform::FileOpenable(path)) return;
    try {
        CppSQLite3DB db;
        detail::OpenDatabase(db, path);
        if (db.TableExists("ConfigurationInfo")) detail::WriteSetting(db, key, value);
    } catch (const CppSQLite3Exception&) {
    }
}

}  // namespace

bool GetCatalogueStamp(const std::wstring& path, std::string& stamp) { return GetQuietly(path, kStampKey, stamp); }
void SetCatalogueStamp(const std::wstring& path, const std::string& stamp) { SetQuietly(path, kStampKey, stamp); }
bool GetDataFileChecksums(const std::wstring& path, std::string& text) { return GetQuietly(path, kChecksumsKey, text); }
void SetDataFileChecksums(const std::wstring& path, const std::string& text) { SetQuietly(path, kChecksumsKey, text); }

}  // namespace patchdb
