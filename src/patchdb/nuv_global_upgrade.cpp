/*
 * Creates the local patch database, reads and writes the version stored in it, and carries an
 * older installation forward. CheckDatabase has to run first: it creates or indexes the file and
 * leaves two versions in the static atomics, from which MinorUpgrade alone decides whether there
 * is work. Each database operation opens its own connection and turns a CppSQLite3Exception into a
 * log entry, with a result code where it returns one. The import step is supplied from outside
 * through SetImportStep and must be set before MinorUpgrade needs it, since an unset step is
 * passed over.
 */
#include "patchdb/nuv_global_upgrade.h"

#include <cstdlib>
#include <mutex>

#include "patchdb/catalogue_indexes.h"
#include "patchdb/cpp_sqlite3.h"
#include "patchdb/db_operation.h"
#include "platform/files.h"
#include "platform/text.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"

namespace {

constexpr char kCreateHostSysLeakScanInfo[] =
    "CREATE TABLE HostSysLeakScanInfo (ID INTEGER PRIMARY KEY, KBID VARCHAR(32), OSName VARCHAR(100), OffiName "
    "VARCHAR(100), Name VARCHAR(512), OSSpID INT, Issueddate VARCHAR(50), Bulletin_url VARCHAR(512), Severity INT, "
    "Size INTEGER(4), Category INT, State INT);";
constexpr char kCreateUnknownSysLeakScanInfo[] =
    "CREATE TABLE UnknownSysLeakScanInfo (ID INTEGER PRIMARY KEY, Bulletin_url VARCHAR(512), Add_Date CHAR(19), State "
    "INT);";
constexpr char kCreateConfigurationInfo[] =
    "CREATE TABLE ConfigurationInfo (ID INTEGER PRIMARY KEY, KeyName VARCHAR(32), KeyValue VARCHAR(128));";

std::mutex importLock;
NuvGlobalUpgrade::ImportFolder& ImportStep() {
    static NuvGlobalUpgrade::ImportFolder step;
    return step;
}

using patchdb::detail::LogDbFailure;

// Databases made by earlier programs get the indexes at their first check. A database
// that cannot take them still works, only slower, and the failure shows in the log.
void AddIndexes(const std::wstring& path) {
    try {
        CppSQLite3DB db;
        db.Open(platform::WideToUtf8(path));
        // A file without both tables is passed over quietly, with no index made and nothing
        // logged.
        if (db.TableExists("HostSysLeakScanInfo") && db.TableExists("UnknownSysLeakScanInfo"))
            patchdb::detail::CreateCatalogueIndexes(db);
    } catch (const CppSQLite3Exception& error) {
        LogDbFailure("NuvGlobalUpgrade::CheckDatabase", __LINE__, "create index error!", error);
    }
}

}  // namespace

// Both stay 0 until CheckDatabase runs; MinorUpgrade called before that compares 0 with 0 and does
// nothing.
std::atomic<int> NuvGlobalUpgrade::currentVersion_{0};
std::atomic<int> NuvGlobalUpgrade::databaseVersion_{0};

void NuvGlobalUpgrade::SetImportStep(ImportFolder import) {
    std::lock_guard<std::mutex> guard(importLock);
    ImportStep() = std::move(import);
}

int NuvGlobalUpgrade::CreateDatabase(const std::wstring& path) {
    constexpr char kTag[] = "NuvGlobalUpgrade::CreateDatabase";
    // An existing file is reported and left untouched. One that exists but cannot be opened goes
    // on to the creation below, where the TableExists tests keep tables already present.
    if (platform::FileOpenable(path)) return patchdb::kResultFileExists;
    NUV_LOG(kTag, 28, "not found database!");
    try {
        CppSQLite3DB db;
        db.Open(platform::WideToUtf8(path));
        if (!db.TableExists("HostSysLeakScanInfo")) db.ExecScript(kCreateHostSysLeakScanInfo);
        if (!db.TableExists("UnknownSysLeakScanInfo")) db.ExecScript(kCreateUnknownSysLeakScanInfo);
        if (!db.TableExists("ConfigurationInfo")) {
            db.ExecScript(kCreateConfigurationInfo);
            // The version row is inserted only together with its table, so a ConfigurationInfo
            // that was already there keeps the version it holds.
            CppSQLite3Statement insert = db.Prepare("INSERT INTO ConfigurationInfo (KeyName, KeyValue) VALUES(?, ?)");
            insert.BindText(1, platform::WideToAnsi(L"version"));
            insert.BindText(2, platform::WideToAnsi(std::to_wstring(kCurrentVersion)));
            insert.Execute();
        }
        patchdb::detail::CreateCatalogueIndexes(db);
        db.Close();
        NUV_LOG(kTag, 62, "create database success!");
        return patchdb::kResultOk;
    } catch (const CppSQLite3Exception& error) {
        LogDbFailure(kTag, 67, "open or create database error!", error);
        return patchdb::kResultDbError;
    }
}

int NuvGlobalUpgrade::GetDatabaseVersion(const std::wstring& path, int& version) {
    constexpr char kTag[] = "NuvGlobalUpgrade::GetDatabaseVersion";
    if (!platform::FileOpenable(path)) {
        NUV_LOG(kTag, 90, "not found database!");
        return patchdb::kResultFileNotFound;
    }
    // Only selects the log entry on failure: errors up to and including the query's start count as
    // opening, later ones as looping.
    bool looping = false;
    try {
        CppSQLite3DB db;
        db.Open(platform::WideToUtf8(path));
        // The previous program's database has no ConfigurationInfo: version 1.
        std::string text = "1";
        if (db.TableExists("ConfigurationInfo")) {
            CppSQLite3Query query = db.Query("SELECT KeyValue FROM ConfigurationInfo WHERE KeyName = 'version'");
            looping = true;
            for (; !query.AtEnd(); query.Next())  // the last row wins
                text = query.IsNull(0) ? std::string("1") : query.TextColumn(0);
        }
        db.Close();
        // Text that does not begin with a number gives 0, which MinorUpgrade treats as older than
        // 2 but has no upgrade for.
        version = std::atoi(text.c_str());
        return patchdb::kResultOk;
    } catch (const CppSQLite3Exception& error) {
        if (looping)
            LogDbFailure(kTag, 123, "loop database error!", error);
        else
            LogDbFailure(kTag, 105, "open database error!", error);
        return patchdb::kResultDbError;
    }
}

int NuvGlobalUpgrade::SetDatabaseVersion(const std::wstring& path, int version) {
    constexpr char kTag[] = "NuvGlobalUpgrade::SetDatabaseVersion";
    if (!platform::FileOpenable(path)) {
        NUV_LOG(kTag, 190, "not found database!");
        return patchdb::kResultFileNotFound;
    }
    try {
        CppSQLite3DB db;
        db.Open(platform::WideToUtf8(path));
        // Changes an existing version row and adds none. The number can be joined into the
        // statement because to_string yields only digits and perhaps a minus sign.
        db.ExecScript("UPDATE ConfigurationInfo SET KeyValue = '" + std::to_string(version) +
                      "' WHERE KeyName = 'version'");
        db.Close();
        return patchdb::kResultOk;
    } catch (const CppSQLite3Exception& error) {
        LogDbFailure(kTag, 205, "open database error!", error);
        return patchdb::kResultDbError;
    }
}

int NuvGlobalUpgrade::CheckDatabase() {
    const auto& config = NuvGlobalConfig::Instance();
    currentVersion_ = kCurrentVersion;
    int result = CreateDatabase(config.LocalDbPath());
    if (result == patchdb::kResultFileExists) {
        AddIndexes(config.LocalDbPath());
        // Starts from the value already held because a failed reading leaves the variable alone:
        // the earlier version then survives, or 0 on a first check.
        int version = databaseVersion_;
        GetDatabaseVersion(config.LocalDbPath(), version);
        databaseVersion_ = version;
    } else {
        // A fresh database beside the previous version's file has that file's patches to
        // carry forward.
        bool oldDataWaiting = result == patchdb::kResultOk && platform::FileOpenable(config.OldDbPath());
        // The new file itself already stores version 2; the 1 is held only in memory, to make
        // MinorUpgrade run. A failed creation also gets the current version, so no upgrade is
        // tried on it.
        databaseVersion_ = oldDataWaiting ? 1 : kCurrentVersion;
    }
    return result;
}

int NuvGlobalUpgrade::MinorUpgrade() {
    constexpr char kTag[] = "NuvGlobalUpgrade::MinorUpgrade";
    const int current = currentVersion_;
    const int database = databaseVersion_;
    NUV_LOG(kTag, 159, "current version %d , database version %d", current, database);
    // Compared as unsigned, a negative stored version such as -1 becomes 4294967295 and counts as
    // newer, so it starts no upgrade.
    if (static_cast<unsigned>(database) >= static_cast<unsigned>(current)) {
        NUV_LOG(kTag, 162, "not need upgrade.");
        return patchdb::kResultOk;
    }
    // Only the step from 1 to 2 exists; another older version, such as 0, falls through and still
    // returns 0.
    if (database == 1 && current == 2) {
        const auto& config = NuvGlobalConfig::Instance();
        ImportFolder import;
        {
            // The step is copied under the lock and run after its release, so a long import does
            // not block SetImportStep, and an import that calls it cannot deadlock.
            std::lock_guard<std::mutex> guard(importLock);
            import = ImportStep();
        }
        // The old rows are not copied: the synchronization has just filled the new
        // catalogue, and the files in KbDir give back the downloaded marks.
        if (import) import(config.KbDir());
        const std::wstring old = config.OldDbPath();
        // With the old file renamed, a later CheckDatabase that has to create a fresh database no
        // longer finds old data waiting.
        platform::MoveFileNoReplace(old, old + L".bk");  // a failure leaves the old file where it was
        // Written last, so a version 1 database interrupted during the import is still version 1
        // at the next check and is upgraded again.
        SetDatabaseVersion(config.LocalDbPath(), kCurrentVersion);
    }
    return patchdb::kResultOk;
}
