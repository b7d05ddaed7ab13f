/*
 * Turns a result code and an optional detail into a message the exception owns, so the error
 * outlives the SQLite buffer and the connection it came from.
 */
#include "patchdb/cpp_sqlite3_exception.h"

#include <sqlite3.h>

#include <iterator>

CppSQLite3Exception::CppSQLite3Exception(int code, const char* detail, bool sqliteOwned) : code_(code) {
    message_ = CodeName(code);
    message_ += "[" + std::to_string(code) + "]: ";
    if (detail) message_ += detail;
    // Must stay after the append, which reads this same buffer. Text from sqlite3_errmsg belongs
    // to the connection and has to come with sqliteOwned false.
    if (sqliteOwned && detail) sqlite3_free(const_cast<char*>(detail));
}

const char* CppSQLite3Exception::CodeName(int code) {
    static const char* const kNames[] = {
        "SQLITE_OK",       "SQLITE_ERROR",    "SQLITE_INTERNAL", "SQLITE_PERM",     "SQLITE_ABORT",
        "SQLITE_BUSY",     "SQLITE_LOCKED",   "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
        "SQLITE_IOERR",    "SQLITE_CORRUPT",  "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN",
        "SQLITE_PROTOCOL", "SQLITE_EMPTY",    "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
        "SQLITE_MISMATCH", "SQLITE_MISUSE",   "SQLITE_NOLFS",    "SQLITE_AUTH",     "SQLITE_FORMAT",
        "SQLITE_RANGE",
    };
    // The code itself is the index, so the table must keep SQLite's numbering: 5 picks
    // "SQLITE_BUSY".
    if (code >= 0 && code < static_cast<int>(std::size(kNames))) return kNames[code];
    switch (code) {
        case 100: return "SQLITE_ROW";
        case 101: return "SQLITE_DONE";
        case kLayerError: return "CPPSQLITE_ERROR";
        default: return "UNKNOWN_ERROR";
    }
}
