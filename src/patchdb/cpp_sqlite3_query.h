#pragma once
// The rows of one statement. A query made by CppSQLite3DB::Query owns its statement and
// finalises it; one made by CppSQLite3Statement::ExecuteQuery only walks the statement,
// which stays with its CppSQLite3Statement. Column values are those of the current row
// and stay valid until Next.
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

class CppSQLite3Query {
public:
    CppSQLite3Query() = default;  // finalised: every access raises "Null Virtual Machine pointer"
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool atEnd, bool ownsStatement);
    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
    virtual ~CppSQLite3Query();

    bool AtEnd() const;
    // Steps to the next row; at the last one AtEnd becomes true.
    void Next();
    // Finalises (or, when the statement is not ours, resets) now rather than at destruction.
    void Finalize();

    int ColumnCount() const;
    // Exact, case-sensitive match on the column name.
    int ColumnIndex(const char* name) const;
    // SQLITE_INTEGER, SQLITE_TEXT, SQLITE_NULL... of the column in the current row.
    int ColumnType(int index) const;
    bool IsNull(int index) const;

    // NULL reads as 0, "" or the given default.
    int IntColumn(int index) const;
    int IntColumn(const char* name) const;
    int64_t Int64Column(int index) const;
    int64_t Int64Column(const char* name) const;
    std::string TextColumn(int index) const;
    std::string TextColumn(const char* name) const;
    // The same bytes without a copy; valid until the next step.
    std::string_view TextColumnView(int index) const;
    // The column as SQLite's UTF-16 text, widened.
    std::wstring WideTextColumn(int index, const std::wstring& nullValue = std::wstring()) const;

private:
    void CheckStatement() const;
    // Validates an index of the current row.
    void CheckColumn(int index) const;
    void Release() noexcept;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool atEnd_ = true;
    int columnCount_ = 0;
    bool ownsStatement_ = false;
};
