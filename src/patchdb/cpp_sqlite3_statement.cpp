/*
 * Runs one compiled statement repeatedly: bind the values, then call Execute for a write or
 * ExecuteQuery for rows. SQLite refuses new values until a run has been reset. Execute resets
 * behind itself, whereas after ExecuteQuery that is left to the query's Finalize or to Reset.
 * Bound values survive a reset. A query from ExecuteQuery steps this statement's own handle, so
 * the statement must outlive it.
 */
#include "patchdb/cpp_sqlite3_statement.h"

#include <sqlite3.h>

#include <utility>

#include "patchdb/cpp_sqlite3_exception.h"

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) noexcept {
    if (this != &other) {
        if (stmt_) sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

CppSQLite3Statement::~CppSQLite3Statement() {
    if (stmt_) sqlite3_finalize(stmt_);  // an error here repeats one already raised
}

void CppSQLite3Statement::CheckStatement() const {
    if (!stmt_) throw CppSQLite3Exception(CppSQLite3Exception::kLayerError, "Null Virtual Machine pointer");
}

void CppSQLite3Statement::BindText(int position, std::string_view text) {
    CheckStatement();
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller may pass a
    // temporary. A view whose data pointer is null binds NULL, not an empty text.
    int rc = sqlite3_bind_text(stmt_, position, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding string param");
}

void CppSQLite3Statement::BindInt(int position, int value) {
    CheckStatement();
    int rc = sqlite3_bind_int(stmt_, position, value);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding int param");
}

void CppSQLite3Statement::BindInt64(int position, int64_t value) {
    CheckStatement();
    int rc = sqlite3_bind_int64(stmt_, position, value);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding int param");
}

void CppSQLite3Statement::FailStep() {
    int code = sqlite3_reset(stmt_);
    throw CppSQLite3Exception(code, sqlite3_errmsg(db_));
}

int CppSQLite3Statement::Execute() {
    CheckStatement();
    int rc = sqlite3_step(stmt_);
    // A returned row counts as a failure too: statements that yield rows belong in ExecuteQuery.
    if (rc != SQLITE_DONE) FailStep();
    // An UPDATE or DELETE that matches no row ends normally and gives 0 here.
    int changes = sqlite3_changes(db_);
    rc = sqlite3_reset(stmt_);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
    return changes;
}

CppSQLite3Query CppSQLite3Statement::ExecuteQuery() {
    CheckStatement();
    int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) FailStep();
    return CppSQLite3Query(db_, stmt_, rc == SQLITE_DONE, false);
}

void CppSQLite3Statement::Reset() {
    CheckStatement();
    int rc = sqlite3_reset(stmt_);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
}

void CppSQLite3Statement::Finalize() {
    if (!stmt_) return;
    // The member is emptied even when finalising reports an error, so the destructor cannot
    // finalise the same handle twice.
    int rc = sqlite3_finalize(std::exchange(stmt_, nullptr));
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
}
