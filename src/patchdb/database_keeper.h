#pragma once
// Holds one connection to the catalogue database while a run of operations (a
// synchronization) opens and closes connections of its own. In a write-ahead log the last
// connection to close copies the log into the database and syncs both; with the keeper
// open that happens once, when the run ends, not after every operation. The keeper also
// puts the database in that mode, which the download worker's first flag does anyway.
#include <memory>
#include <string>

class CppSQLite3DB;

namespace patchdb {

class DatabaseKeeper {
public:
    // Holds nothing when the database is missing or does not open: the operations then
    // report that themselves.
    explicit DatabaseKeeper(const std::wstring& path);
    ~DatabaseKeeper();
    DatabaseKeeper(const DatabaseKeeper&) = delete;
    DatabaseKeeper& operator=(const DatabaseKeeper&) = delete;

private:
    std::unique_ptr<CppSQLite3DB> db_;
};

}  // namespace patchdb
