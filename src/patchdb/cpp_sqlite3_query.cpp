/*
 * Walks the rows of a statement whose first step was run before the query was built, so the first
 * row is readable at once and Next is called only after it. Column reads pass through CheckColumn,
 * and a read by name resolves to an index first. A null stmt_ marks a query that is finalised,
 * failed or moved from, and the checks turn its use into an exception. ownsStatement_ decides
 * whether ending the query finalises the statement or leaves it to its CppSQLite3Statement.
 */
#include "patchdb/cpp_sqlite3_query.h"

#include <sqlite3.h>

#include <cstring>
#include <utility>

#include "patchdb/cpp_sqlite3_exception.h"
#include "platform/text.h"

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool atEnd, bool ownsStatement)
    : db_(db), stmt_(stmt), atEnd_(atEnd), columnCount_(sqlite3_column_count(stmt)), ownsStatement_(ownsStatement) {}

// The source is left like a default-constructed query, so its destructor does not finalise the
// statement a second time.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      atEnd_(std::exchange(other.atEnd_, true)),
      columnCount_(std::exchange(other.columnCount_, 0)),
      ownsStatement_(std::exchange(other.ownsStatement_, false)) {}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept {
    if (this != &other) {
        // Has to come before stmt_ is overwritten, or an owned statement would leak.
        Release();
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
        atEnd_ = std::exchange(other.atEnd_, true);
        columnCount_ = std::exchange(other.columnCount_, 0);
        ownsStatement_ = std::exchange(other.ownsStatement_, false);
    }
    return *this;
}

CppSQLite3Query::~CppSQLite3Query() { Release(); }

// A borrowed statement is not even reset here: Finalize or its owner must do that before new
// values can be bound to it.
void CppSQLite3Query::Release() noexcept {
    // A finalisation error here only repeats the error of the last step, already raised.
    if (stmt_ && ownsStatement_) sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

void CppSQLite3Query::Finalize() {
    if (!stmt_) return;
    int rc = ownsStatement_ ? sqlite3_finalize(stmt_) : sqlite3_reset(stmt_);
    // Cleared before the throw, so the destructor does not finalise again and a second call does
    // nothing.
    stmt_ = nullptr;
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
}

void CppSQLite3Query::CheckStatement() const {
    if (!stmt_) throw CppSQLite3Exception(CppSQLite3Exception::kLayerError, "Null Virtual Machine pointer");
}

void CppSQLite3Query::CheckColumn(int index) const {
    CheckStatement();
    // Past the last row there is no current row whose fields could be read.
    if (index < 0 || index >= columnCount_ || atEnd_)
        throw CppSQLite3Exception(CppSQLite3Exception::kLayerError, "Invalid field index requested");
}

bool CppSQLite3Query::AtEnd() const {
    CheckStatement();
    return atEnd_;
}

// Callers stop at AtEnd: stepping a finished statement makes SQLite run it again from the start,
// while atEnd_ stays true.
void CppSQLite3Query::Next() {
    CheckStatement();
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE) {
        atEnd_ = true;
    } else if (rc != SQLITE_ROW) {
        // Hand the statement back in a usable state before the error leaves: finalised
        // when it is ours, reset when it belongs to a CppSQLite3Statement.
        int code = ownsStatement_ ? sqlite3_finalize(stmt_) : sqlite3_reset(stmt_);
        stmt_ = nullptr;
        throw CppSQLite3Exception(code, sqlite3_errmsg(db_));
    }
}

int CppSQLite3Query::ColumnCount() const {
    CheckStatement();
    return columnCount_;
}

// Needs no current row, so names resolve on an empty result too. Of two columns with the same name
// the first wins.
int CppSQLite3Query::ColumnIndex(const char* name) const {
    CheckStatement();
    if (name) {
        for (int i = 0; i < columnCount_; ++i) {
            const char* column = sqlite3_column_name(stmt_, i);
            if (column && std::strcmp(column, name) == 0) return i;
        }
    }
    throw CppSQLite3Exception(CppSQLite3Exception::kLayerError, "Invalid field name requested");
}

int CppSQLite3Query::ColumnType(int index) const {
    CheckColumn(index);
    return sqlite3_column_type(stmt_, index);
}

bool CppSQLite3Query::IsNull(int index) const { return ColumnType(index) == SQLITE_NULL; }

int CppSQLite3Query::IntColumn(int index) const {
    CheckColumn(index);
    return sqlite3_column_int(stmt_, index);  // NULL reads as 0
}

int CppSQLite3Query::IntColumn(const char* name) const { return IntColumn(ColumnIndex(name)); }

// For values beyond 32 bits, of which IntColumn keeps only the low half: 4294967297 would read
// there as 1.
int64_t CppSQLite3Query::Int64Column(int index) const {
    CheckColumn(index);
    return sqlite3_column_int64(stmt_, index);
}

int64_t CppSQLite3Query::Int64Column(const char* name) const { return Int64Column(ColumnIndex(name)); }

std::string_view CppSQLite3Query::TextColumnView(int index) const {
    CheckColumn(index);
    // Text first, length second: the text call may convert the value, and the length is that of
    // the converted form. The integer 42 gives "42" and 2.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    if (!text) return {};
    return {text, static_cast<size_t>(sqlite3_column_bytes(stmt_, index))};
}

std::string CppSQLite3Query::TextColumn(int index) const { return std::string(TextColumnView(index)); }

std::string CppSQLite3Query::TextColumn(const char* name) const { return TextColumn(ColumnIndex(name)); }

std::wstring CppSQLite3Query::WideTextColumn(int index, const std::wstring& nullValue) const {
    CheckColumn(index);
    // Asked before the text call, because a conversion leaves the reported type undefined.
    if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) return nullValue;
    const void* text = sqlite3_column_text16(stmt_, index);
    if (!text) return nullValue;
    // Counted in bytes, not characters: "ab" gives 4.
    size_t bytes = static_cast<size_t>(sqlite3_column_bytes16(stmt_, index));
    return platform::Utf16LeToWide(std::string_view(static_cast<const char*>(text), bytes));
}
