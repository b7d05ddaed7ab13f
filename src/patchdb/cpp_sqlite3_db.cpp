#include "patchdb/cpp_sqlite3_db.h"

#include <sqlite3.h>

#include <unistd.h>

#include <cstdlib>

#include "patchdb/cpp_sqlite3_exception.h"
#include "platform/data_folder.h"
#include "platform/text.h"

CppSQLite3DB::~CppSQLite3DB() { Close(); }

void CppSQLite3DB::CheckDb() const {
    if (!db_) throw CppSQLite3Exception(CppSQLite3Exception::kLayerError, "Database not open");
}

namespace {

// SQLite makes a new database 0644 whatever the umask allows; made here first, it gets the
// data folder's mode (group-writable in an installation shared with a group), and SQLite's
// journals take the mode of the database.
void MakeWithDataFolderMode(const std::string& utf8Path) {
    std::wstring name;
    platform::Folder folder = platform::OpenFolderOf(platform::Utf8ToWide(utf8Path), &name);
    if (!folder.IsOpen()) return;
    const int fd = folder.CreateFile(name, platform::NewFileMode());
    if (fd >= 0) close(fd);
}

}  // namespace

void CppSQLite3DB::Open(const std::string& utf8Path) {
    Close();
    MakeWithDataFolderMode(utf8Path);
    sqlite3* db = nullptr;
    // A link in place of the database is refused: its writes would land in the target.
    // A connection and its statements are used by one thread at a time, so SQLite need not
    // lock them on every call (reading a row's columns took a lock per column).
    int rc = sqlite3_open_v2(utf8Path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        CppSQLite3Exception error(rc, db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);  // a failed open still hands out a handle that must be closed
        throw error;
    }
    db_ = db;
    // The database lies in a folder another account may write: whatever its schema holds
    // (views, triggers, defaults) may not call functions with side effects, and no statement
    // may corrupt the file on purpose.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_busy_timeout(db_, busyTimeoutMs_);
}

void CppSQLite3DB::Close() noexcept {
    if (!db_) return;
    // close_v2 never leaves the handle open: statements still alive (a query the caller
    // keeps) finish the close when they are finalised.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

int CppSQLite3DB::ExecScript(const std::string& sql) {
    CheckDb();
    char* error = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, error, true);
    return sqlite3_changes(db_);
}

sqlite3_stmt* CppSQLite3DB::Compile(const std::string& sql) {
    CheckDb();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
    if (!stmt)  // only blanks or a comment: nothing to run
        throw CppSQLite3Exception(CppSQLite3Exception::kLayerError, "Null Virtual Machine pointer");
    return stmt;
}

CppSQLite3Query CppSQLite3DB::Query(const std::string& sql) {
    std::lock_guard<std::mutex> guard(lock_);
    sqlite3_stmt* stmt = Compile(sql);
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return CppSQLite3Query(db_, stmt, rc == SQLITE_DONE, true);
    rc = sqlite3_finalize(stmt);
    throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
}

int CppSQLite3DB::Scalar(const std::string& sql) {
    CppSQLite3Query query = Query(sql);
    if (query.AtEnd() || query.ColumnCount() < 1)
        throw CppSQLite3Exception(CppSQLite3Exception::kLayerError, "Invalid scalar query");
    return std::atoi(query.TextColumn(0).c_str());
}

bool CppSQLite3DB::TableExists(const std::string& name) {
    // The name travels as a bound value, never as SQL text.
    CppSQLite3Statement statement = Prepare("select count(*) from sqlite_master where type='table' and name=?");
    statement.BindText(1, name);
    CppSQLite3Query query = statement.ExecuteQuery();
    if (query.AtEnd()) throw CppSQLite3Exception(CppSQLite3Exception::kLayerError, "Invalid scalar query");
    return query.IntColumn(0) > 0;
}

CppSQLite3Statement CppSQLite3DB::Prepare(const std::string& sql) { return CppSQLite3Statement(db_, Compile(sql)); }
