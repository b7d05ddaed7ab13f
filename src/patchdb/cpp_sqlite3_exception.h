#pragma once
// The one error type of the SQLite layer. Every SQLite failure and every misuse of the
// layer itself (code 1000) becomes one of these; the database operations catch it at
// their boundary and turn it into a result code.
#include <string>

class CppSQLite3Exception {
public:
    // Errors raised by the layer itself, not by SQLite.
    static constexpr int kLayerError = 1000;

    // `detail` may be null. When `sqliteOwned` is set the detail was allocated by SQLite
    // (sqlite3_mprintf, sqlite3_exec) and is released here once it has been formatted.
    CppSQLite3Exception(int code, const char* detail, bool sqliteOwned = false);
    CppSQLite3Exception(const CppSQLite3Exception&) = default;
    CppSQLite3Exception& operator=(const CppSQLite3Exception&) = default;
    virtual ~CppSQLite3Exception() = default;

    int Code() const { return code_; }
    // "<code name>[<code>]: <detail>"
    const char* Message() const { return message_.c_str(); }

    // The name of a SQLite result code ("SQLITE_BUSY"), "CPPSQLITE_ERROR" for 1000,
    // "UNKNOWN_ERROR" for anything else.
    static const char* CodeName(int code);

private:
    int code_;
    std::string message_;
};
