#include "patchdb/database_keeper.h"

#include "patchdb/cpp_sqlite3.h"
#include "platform/files.h"
#include "platform/text.h"

namespace patchdb {

DatabaseKeeper::DatabaseKeeper(const std::wstring& path) {
    if (!platform::FileOpenable(path)) return;
    try {
        auto db = std::make_unique<CppSQLite3DB>();
        db->Open(platform::WideToUtf8(path));
        db->ExecScript("PRAGMA journal_mode=WAL");
        db_ = std::move(db);
    } catch (const CppSQLite3Exception&) {
        // Busy, or no shared memory on this file system: the operations run as they would
        // without a keeper.
    }
}

DatabaseKeeper::~DatabaseKeeper() = default;

}  // namespace patchdb
