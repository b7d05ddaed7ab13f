/*
 * Gives catalogue operations one common course: RunOnDatabase tests for the file, opens a
 * connection, hands it to the callback and maps a CppSQLite3Exception to a result code. The
 * helpers for settings and batches do not catch that exception, so a failure ends the callback at
 * once. They leave an open transaction as it is and rely on the closing connection to roll it
 * back.
 */
#include "patchdb/db_operation.h"

#include "platform/files.h"
#include "platform/text.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"

namespace patchdb::detail {

void LogDbFailure(const char* tag, int line, const char* message, const CppSQLite3Exception& error) {
    NUV_LOG(tag, line, "%s", message);
    NUV_LOG(tag, line, "%s", error.Message());
}

namespace {

// A commit in a write-ahead log with synchronous=NORMAL is written, not synced: it
// survives the end of the program however it ends, and a power cut can take the latest
// commits but never damages the database. A rollback journal keeps the full syncs, without
// which a power cut can leave it damaged.
void SyncCommitsLazily(CppSQLite3DB& db) {
    CppSQLite3Query mode = db.Query("PRAGMA journal_mode");
    const bool wal = !mode.AtEnd() && mode.TextColumnView(0) == "wal";
    // The text view points into the statement's memory, so the comparison has to be done before
    // this.
    mode.Finalize();
    if (wal) db.ExecScript("PRAGMA synchronous=NORMAL");
}

}  // namespace

void OpenDatabase(CppSQLite3DB& db, const std::wstring& path) {
    db.Open(platform::WideToUtf8(path));
    SyncCommitsLazily(db);
}

std::optional<std::string> ReadSetting(CppSQLite3DB& db, const char* key) {
    CppSQLite3Statement select = db.Prepare("SELECT KeyValue FROM ConfigurationInfo WHERE KeyName = ?");
    select.BindText(1, key);
    CppSQLite3Query row = select.ExecuteQuery();
    // A missing key gives nullopt, while a key whose value is NULL gives an empty string.
    if (row.AtEnd()) return std::nullopt;
    return std::string(row.TextColumnView(0));
}

// Deleting first works whether or not the key exists, and removes duplicates of it. SQLite refuses
// a begin inside an open transaction, so this cannot run within a BatchTransaction that has begun.
void WriteSetting(CppSQLite3DB& db, const char* key, const std::optional<std::string>& value) {
    db.ExecScript("begin transaction");
    CppSQLite3Statement remove = db.Prepare("DELETE FROM ConfigurationInfo WHERE KeyName = ?");
    remove.BindText(1, key);
    remove.Execute();
    if (value) {
        CppSQLite3Statement insert = db.Prepare("INSERT INTO ConfigurationInfo (KeyName, KeyValue) VALUES(?, ?)");
        insert.BindText(1, key);
        insert.BindText(2, *value);
        insert.Execute();
    }
    db.ExecScript("commit transaction");
}

int RunOnDatabase(const OperationLog& log, const std::wstring& path,
                  const std::function<void(CppSQLite3DB& db, OperationState& state)>& work) {
    // Tested before opening, because Open would create a missing database.
    if (!platform::FileOpenable(path)) {
        NUV_LOG(log.tag, log.notFoundLine, "not found database!");
        return kResultFileNotFound;
    }
    OperationState state;
    try {
        CppSQLite3DB db;
        OpenDatabase(db, path);
        work(db, state);
        db.Close();
        return kResultOk;
    } catch (const CppSQLite3Exception& error) {
        // An operation that passes 0 as its loop line logs the open error wherever it failed.
        if (state.looping && log.loopErrorLine)
            LogDbFailure(log.tag, log.loopErrorLine, "loop database error!", error);
        else
            LogDbFailure(log.tag, log.openErrorLine, "open database error!", error);
        return kResultDbError;
    }
}

BatchTransaction::BatchTransaction(CppSQLite3DB& db) : db_(db) {
    // With the switch at 0 each statement commits by itself, so a failure midway keeps the rows
    // already written.
    if (NuvGlobalConfig::Instance().GetUseTrans() != 0) {
        db_.ExecScript("begin transaction");
        begun_ = true;
    }
}

void BatchTransaction::Commit() {
    if (begun_) db_.ExecScript("commit transaction");
    begun_ = false;
}

std::string ToDbText(const std::wstring& text) { return platform::WideToAnsi(text); }
std::wstring FromDbText(std::string_view bytes) { return platform::AnsiToWide(bytes); }

void AssignFromDbText(std::wstring& out, std::string_view bytes) {
    for (unsigned char c : bytes) {
        // One high byte sends the whole text through the converter, as a GBK character can span
        // two bytes. The loop variable must be unsigned: as a signed char, 0x80 would be negative
        // and pass for ASCII.
        if (c >= 0x80) {
            out = platform::AnsiToWide(bytes);
            return;
        }
    }
    out.assign(bytes.begin(), bytes.end());  // ASCII reads the same in every encoding
}

}  // namespace patchdb::detail
