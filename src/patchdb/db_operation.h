#pragma once
// The frame every catalogue operation shares: the existence test, one connection of its
// own, and the translation of SQLite failures into result codes with their log lines.
// Internal to patchdb.
#include <functional>
#include <optional>
#include <string>

#include "patchdb/cpp_sqlite3.h"
#include "patchdb/result_codes.h"

namespace patchdb::detail {

struct OperationLog {
    const char* tag;     // "Class::Method"
    int notFoundLine;    // "not found database!"
    int openErrorLine;   // "open database error!"
    int loopErrorLine;   // "loop database error!" while reading rows (0 when the operation reads none)
};

// Where a failure happened, for the choice of log line.
struct OperationState {
    bool looping = false;
};

// Opens a connection as every operation does: in a write-ahead log its commits are
// written, not synced (see SyncCommitsLazily).
void OpenDatabase(CppSQLite3DB& db, const std::wstring& path);

// A value of the ConfigurationInfo table, by its key.
std::optional<std::string> ReadSetting(CppSQLite3DB& db, const char* key);
// Replaces the key's value, or removes the key for nullopt, in one transaction.
void WriteSetting(CppSQLite3DB& db, const char* key, const std::optional<std::string>& value);

// A missing file gives 2; an open connection is handed to `work`, and any SQLite failure
// inside it gives 5. The connection is closed before the result is returned, which rolls
// back a transaction that was not committed.
int RunOnDatabase(const OperationLog& log, const std::wstring& path,
                  const std::function<void(CppSQLite3DB& db, OperationState& state)>& work);

// Logs the failure line of a caught exception and the SQLite detail after it.
void LogDbFailure(const char* tag, int line, const char* message, const CppSQLite3Exception& error);

// The transaction around a batch of writes. Config.INI [Patch] "usetrans" decides once,
// at the start, whether the batch runs in one transaction; the commit follows exactly
// when the begin did, so an edit of the switch during a batch cannot leave it half done.
class BatchTransaction {
public:
    explicit BatchTransaction(CppSQLite3DB& db);
    void Commit();

private:
    CppSQLite3DB& db_;
    bool begun_ = false;
};

// Text columns hold ANSI (GBK) bytes.
std::string ToDbText(const std::wstring& text);
std::wstring FromDbText(std::string_view bytes);
// The same into an existing string, reusing its storage.
void AssignFromDbText(std::wstring& out, std::string_view bytes);

}  // namespace patchdb::detail
