#pragma once
// One connection to a SQLite database file. Every database operation makes its own,
// opens, works and closes; connections are never shared between threads, so writers
// meet only in SQLite's file locks, where each waits up to the busy time-out.
#include <mutex>
#include <string>

#include "patchdb/cpp_sqlite3_query.h"
#include "patchdb/cpp_sqlite3_statement.h"

class CppSQLite3DB {
public:
    static constexpr int kBusyTimeoutMs = 60000;

    CppSQLite3DB() = default;
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
    virtual ~CppSQLite3DB();

    // Opens or creates the file; the path is UTF-8.
    void Open(const std::string& utf8Path);
    // Never raises. A transaction still open is rolled back.
    void Close() noexcept;
    bool IsOpen() const { return db_ != nullptr; }

    // Runs statements that return no rows; the number of rows changed by the last one.
    int ExecScript(const std::string& sql);
    // Prepares and runs the first step; the query owns the statement.
    CppSQLite3Query Query(const std::string& sql);
    // The first column of the first row as an integer.
    int Scalar(const std::string& sql);
    bool TableExists(const std::string& name);
    CppSQLite3Statement Prepare(const std::string& sql);

private:
    void CheckDb() const;
    sqlite3_stmt* Compile(const std::string& sql);

    sqlite3* db_ = nullptr;
    int busyTimeoutMs_ = kBusyTimeoutMs;
    std::mutex lock_;  // guards preparation and first step of Query
};
