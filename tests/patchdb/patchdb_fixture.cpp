/*
 * Ties the program's global configuration, log and in-memory patch list to one test's temporary
 * folder, and reaches the same database through plain SQLite calls. SetUp must run first, because
 * the wide database path and the ini path both come from the configuration it initializes. A test
 * then usually creates the schema, arranges rows, runs the code under test, and reads back rows or
 * log lines. The configuration, log writer and list are process-wide, so tests built on this
 * cannot overlap within one process.
 */
#include "patchdb_fixture.h"

#include <sqlite3.h>

#include "patchdb/nuv_global_upgrade.h"
#include "patchdb/patch_list.h"
#include "platform/ini.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"

namespace patchdbtest {

// A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
void PatchDbTest::SetUp() {
    ASSERT_TRUE(NuvGlobalConfig::Instance().Initialize(dir_.wpath() + L"patchdesk"));
    ASSERT_TRUE(LogWriter::Instance().Start(dir_.wpath() + L"Patchdesk.log"));
    patchdb::PatchList().clear();
}

void PatchDbTest::TearDown() {
    // A test that read the log has already stopped the writer, so Stop must tolerate being called
    // again.
    LogWriter::Instance().Stop();
    patchdb::PatchList().clear();
}

std::wstring PatchDbTest::DbPath() const { return NuvGlobalConfig::Instance().LocalDbPath(); }
// Must name the same file as DbPath: CreateDb writes through that one, while Sql and Rows open
// this one.
std::string PatchDbTest::DbFile() const { return dir_ / "kpatch.db"; }

void PatchDbTest::CreateDb() { ASSERT_EQ(NuvGlobalUpgrade::CreateDatabase(DbPath()), 0); }

void PatchDbTest::SetUseTrans(int value) {
    platform::WriteProfileString(L"Patch", L"usetrans", std::to_wstring(value),
                                 NuvGlobalConfig::Instance().ConfigIniPath());
}

std::vector<std::string> PatchDbTest::LogLines() {
    // Nothing here restarts the writer, so a test must finish its logging before the first call.
    LogWriter::Instance().Stop();
    std::string text = testsupport::ReadFile(dir_ / "Patchdesk.log");
    std::vector<std::string> lines;
    size_t start = 0;
    // Text after the last CR LF is dropped: "a\r\nb" yields only "a".
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

bool PatchDbTest::Logged(const std::string& tag, int line, const std::string& message) {
    const std::string wanted = "  [" + tag + "," + std::to_string(line) + "]" + message;
    for (const auto& l : LogLines())
        if (l.size() >= wanted.size() && l.compare(l.size() - wanted.size(), wanted.size(), wanted) == 0) return true;
    return false;
}

void Sql(const std::string& dbFile, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbFile.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before its buffer is freed, and the database closed before the
    // assertion, which returns from the function on failure.
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message << " in " << sql;
}

std::vector<std::string> Rows(const std::string& dbFile, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // Read-only, so a missing file is an error instead of a new empty database. EXPECT is used
    // because ASSERT cannot return from a non-void function.
    EXPECT_EQ(sqlite3_open_v2(dbFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            if (i) row += "|";
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            // The byte count is asked for after the text, so it measures the converted text and
            // keeps embedded zero bytes.
            row += text ? std::string(text, sqlite3_column_bytes(stmt, i)) : "<null>";
        }
        rows.push_back(row);
    }
    // SQLite refuses to close a connection that still has an open statement.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

std::unique_ptr<PatchFileRecord> MakeRecord(const std::wstring& url, const std::wstring& kbid, uint32_t category,
                                            uint32_t state) {
    // Each call builds its own KB record, so two records with equal KB numbers do not share one.
    auto record = std::make_unique<PatchFileRecord>();
    record->KB = std::make_shared<PatchKbRecord>();
    record->KB->KBID = kbid;
    record->KB->Name = L"Update " + kbid;
    record->KB->Pubdate = L"2017-3-14";
    record->KB->Severity = 2;
    record->DownURL = url;
    record->OSName = L"Win7";
    record->OSSpID = L"1";
    record->Category = category;
    record->State = state;
    record->Size = 1024;
    return record;
}

}  // namespace patchdbtest
