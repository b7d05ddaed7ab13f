#pragma once
// One prepared statement, bound and run as often as needed: Execute resets it after
// every run, so the next item only has to bind its values. Finalised at destruction.
#include <cstdint>
#include <string_view>

#include "patchdb/cpp_sqlite3_query.h"

class CppSQLite3Statement {
public:
    CppSQLite3Statement() = default;
    CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement(const CppSQLite3Statement&) = delete;
    CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
    virtual ~CppSQLite3Statement();

    // Positions count from 1; SQLite keeps its own copy of the text.
    void BindText(int position, std::string_view text);
    void BindInt(int position, int value);
    void BindInt64(int position, int64_t value);

    // Runs the statement to its end; returns the number of changed rows.
    int Execute();
    // Runs the first step; the rows stay with this statement.
    CppSQLite3Query ExecuteQuery();
    void Reset();
    void Finalize();

private:
    void CheckStatement() const;
    // Resets after a failed step and raises the reset's code.
    [[noreturn]] void FailStep();

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};
