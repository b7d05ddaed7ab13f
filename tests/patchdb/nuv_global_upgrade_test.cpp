/*
 * Checks how the patch database is created, given its indexes, read for its version and carried
 * from version 1 to 2. The order of calls is that of a program start: CheckDatabase makes or finds
 * the file and settles the version that DatabaseVersion reports, and MinorUpgrade then acts on
 * that version. The import step is replaced by one that records the folders it is given, which
 * shows whether an upgrade ran. In these tests 0 means done, 80 that the database was already
 * there, 2 that it is missing and 5 that it could not be created, opened or written.
 */
#include <gtest/gtest.h>

#include "patchdb/nuv_global_upgrade.h"
#include "patchdb/row_selection.h"
#include "patchdb_fixture.h"
#include "platform/files.h"
#include "shell/nuv_global_config.h"

namespace patchdbtest {
namespace {

// The import step is set on the class NuvGlobalUpgrade, not on an object, so it outlives a test
// unless it is taken back.
class NuvGlobalUpgradeTest : public PatchDbTest {
protected:
    void SetUp() override {
        PatchDbTest::SetUp();
        // The lambda holds this fixture's address, so it must not be called once the test is over.
        NuvGlobalUpgrade::SetImportStep([this](const std::wstring& folder) { imported_.push_back(folder); });
    }
    void TearDown() override {
        // Cleared first, while the fixture it points to still exists.
        NuvGlobalUpgrade::SetImportStep(nullptr);
        PatchDbTest::TearDown();
    }
    // The folders handed to the import step, in call order; empty means that no upgrade ran.
    std::vector<std::wstring> imported_;
};

TEST_F(NuvGlobalUpgradeTest, CreatesTheSchemaExactlyAndVersionTwo) {
    ASSERT_EQ(NuvGlobalUpgrade::CreateDatabase(DbPath()), 0);
    // SQLite keeps the text of each CREATE TABLE as it was written, so even a changed space fails
    // here. Ordering by rowid lists the tables in the order they were made.
    EXPECT_EQ(Rows(DbFile(), "SELECT name || ':' || sql FROM sqlite_master WHERE type='table' ORDER BY rowid"),
              (std::vector<std::string>{
                  "HostSysLeakScanInfo:CREATE TABLE HostSysLeakScanInfo (ID INTEGER PRIMARY KEY, KBID VARCHAR(32), "
                  "OSName VARCHAR(100), OffiName VARCHAR(100), Name VARCHAR(512), OSSpID INT, Issueddate VARCHAR(50), "
                  "Bulletin_url VARCHAR(512), Severity INT, Size INTEGER(4), Category INT, State INT)",
                  "UnknownSysLeakScanInfo:CREATE TABLE UnknownSysLeakScanInfo (ID INTEGER PRIMARY KEY, Bulletin_url "
                  "VARCHAR(512), Add_Date CHAR(19), State INT)",
                  "ConfigurationInfo:CREATE TABLE ConfigurationInfo (ID INTEGER PRIMARY KEY, KeyName VARCHAR(32), "
                  "KeyValue VARCHAR(128))"}));
    EXPECT_EQ(Rows(DbFile(), "SELECT KeyName, KeyValue FROM ConfigurationInfo"), std::vector<std::string>{"version|2"});
    // A second creation on the same path is turned down with 80.
    EXPECT_EQ(NuvGlobalUpgrade::CreateDatabase(DbPath()), 80);
    EXPECT_TRUE(Logged("NuvGlobalUpgrade::CreateDatabase", 28, "not found database!"));
    EXPECT_TRUE(Logged("NuvGlobalUpgrade::CreateDatabase", 62, "create database success!"));
}

TEST_F(NuvGlobalUpgradeTest, UrlLookupsAreIndexedInNewAndEarlierDatabases) {
    const std::string indexes = "SELECT name FROM sqlite_master WHERE type='index' ORDER BY name";
    const std::vector<std::string> expected{"HostSysLeakScanInfo_Bulletin_url", "HostSysLeakScanInfo_Category",
                                            "HostSysLeakScanInfo_Flags", "HostSysLeakScanInfo_KBID",
                                            "UnknownSysLeakScanInfo_Bulletin_url"};
    CreateDb();
    EXPECT_EQ(Rows(DbFile(), indexes), expected);
    // Four of the five indexes are dropped to imitate an earlier database; the one on Category
    // stays. CheckDatabase has to put the four back although it finds the file and returns 80.
    Sql(DbFile(), "DROP INDEX HostSysLeakScanInfo_Bulletin_url; DROP INDEX UnknownSysLeakScanInfo_Bulletin_url;"
                  "DROP INDEX HostSysLeakScanInfo_KBID; DROP INDEX HostSysLeakScanInfo_Flags");
    EXPECT_EQ(NuvGlobalUpgrade::CheckDatabase(), 80);
    EXPECT_EQ(Rows(DbFile(), indexes), expected);
    // The plan's text names the index SQLite would use, so this shows that the index serves the
    // update and not just that it exists.
    auto plan = Rows(DbFile(), "EXPLAIN QUERY PLAN UPDATE HostSysLeakScanInfo SET State = State | 1 WHERE Bulletin_url = 'x'");
    ASSERT_FALSE(plan.empty());
    EXPECT_NE(plan[0].find("USING INDEX HostSysLeakScanInfo_Bulletin_url"), std::string::npos) << plan[0];
    // A command on one update finds its rows by KB number in any case, and the downloaded
    // and the requested rows are found by their flags.
    for (const auto& [query, index] : std::vector<std::pair<std::string, std::string>>{
             {"KBID = 'kb1' COLLATE NOCASE", "HostSysLeakScanInfo_KBID"},
             {patchdb::RowsWithState(kStateDownloaded).where, "HostSysLeakScanInfo_Flags"},
             {patchdb::RowsWithCategory(kCategoryRequested).where, "HostSysLeakScanInfo_Category"}}) {
        // SQLite uses an index for a NOCASE comparison only if the index has that collation too,
        // so the KBID case also checks how the index was declared.
        plan = Rows(DbFile(), "EXPLAIN QUERY PLAN SELECT rowid FROM HostSysLeakScanInfo WHERE " + query);
        std::string all;
        for (const std::string& line : plan) all += line + "\n";
        // Looking for "INDEX " plus the name accepts both USING INDEX and USING COVERING INDEX. A
        // plan may have several lines, so all are joined, and a SCAN in any of them would mean
        // reading through a whole table or index.
        EXPECT_NE(all.find("INDEX " + index), std::string::npos) << query << "\n" << all;
        EXPECT_EQ(all.find("SCAN"), std::string::npos) << query << "\n" << all;
    }
}

TEST_F(NuvGlobalUpgradeTest, CreationFailureGivesFive) {
    // The folder "missing" does not exist, so the file cannot be created in it.
    EXPECT_EQ(NuvGlobalUpgrade::CreateDatabase(dir_.wpath() + L"missing/kpatch.db"), 5);
    EXPECT_TRUE(Logged("NuvGlobalUpgrade::CreateDatabase", 67, "open or create database error!"));
}

TEST_F(NuvGlobalUpgradeTest, VersionReadsOfOddDatabases) {
    // One database layout, given as the SQL that builds it, and the version it must read as.
    struct Case {
        const char* name;
        const char* setup;
        int version;
    };
    const Case cases[] = {
        {"no ConfigurationInfo", "CREATE TABLE HostSysLeakScanInfo (ID INTEGER PRIMARY KEY)", 1},
        {"NULL value", "CREATE TABLE ConfigurationInfo (ID INTEGER PRIMARY KEY, KeyName, KeyValue);"
                       "INSERT INTO ConfigurationInfo (KeyName, KeyValue) VALUES ('version', NULL)", 1},
        {"two rows, last wins", "CREATE TABLE ConfigurationInfo (ID INTEGER PRIMARY KEY, KeyName, KeyValue);"
                                "INSERT INTO ConfigurationInfo (KeyName, KeyValue) VALUES ('version', '7');"
                                "INSERT INTO ConfigurationInfo (KeyName, KeyValue) VALUES ('version', '3')", 3},
        {"not a number", "CREATE TABLE ConfigurationInfo (ID INTEGER PRIMARY KEY, KeyName, KeyValue);"
                         "INSERT INTO ConfigurationInfo (KeyName, KeyValue) VALUES ('version', 'two')", 0},
    };
    for (const auto& c : cases) {
        // Each case starts without a file, since its CREATE TABLE would fail on the tables of the
        // case before.
        platform::DeleteFile(DbPath());
        Sql(DbFile(), c.setup);
        // No case expects -5, so a read that leaves the variable alone is caught. A missing table
        // or a NULL reads as 1, text that is no number as 0, and of the rows '7' and '3' the later
        // one gives 3.
        int version = -5;
        EXPECT_EQ(NuvGlobalUpgrade::GetDatabaseVersion(DbPath(), version), 0) << c.name;
        EXPECT_EQ(version, c.version) << c.name;
    }
}

TEST_F(NuvGlobalUpgradeTest, VersionOfMissingOrBrokenDatabaseLeavesTheValue) {
    int version = 42;
    EXPECT_EQ(NuvGlobalUpgrade::GetDatabaseVersion(DbPath(), version), 2);
    EXPECT_EQ(NuvGlobalUpgrade::SetDatabaseVersion(DbPath(), 2), 2);
    // 4096 bytes of 'x' lack SQLite's file header, so the file is found but cannot be read as a
    // database: 5 instead of 2. Neither failure touches the caller's 42.
    testsupport::WriteFile(DbFile(), std::string(4096, 'x'));
    EXPECT_EQ(NuvGlobalUpgrade::GetDatabaseVersion(DbPath(), version), 5);
    EXPECT_EQ(version, 42);
    EXPECT_TRUE(Logged("NuvGlobalUpgrade::GetDatabaseVersion", 90, "not found database!"));
    EXPECT_TRUE(Logged("NuvGlobalUpgrade::SetDatabaseVersion", 190, "not found database!"));
    EXPECT_TRUE(Logged("NuvGlobalUpgrade::GetDatabaseVersion", 105, "open database error!"));
}

TEST_F(NuvGlobalUpgradeTest, SetVersionWritesTheNumber) {
    CreateDb();
    // 9 differs from the 2 written at creation, so reading it back proves the write. The number
    // need not be the program's current version.
    EXPECT_EQ(NuvGlobalUpgrade::SetDatabaseVersion(DbPath(), 9), 0);
    int version = 0;
    EXPECT_EQ(NuvGlobalUpgrade::GetDatabaseVersion(DbPath(), version), 0);
    EXPECT_EQ(version, 9);
}

TEST_F(NuvGlobalUpgradeTest, FreshInstallationNeedsNoUpgrade) {
    // With neither a database nor an old patch.db in the folder, the new file counts as version 2
    // and there is nothing to carry over.
    EXPECT_EQ(NuvGlobalUpgrade::CheckDatabase(), 0);
    EXPECT_EQ(NuvGlobalUpgrade::DatabaseVersion(), 2);
    EXPECT_EQ(NuvGlobalUpgrade::MinorUpgrade(), 0);
    EXPECT_TRUE(imported_.empty());
    EXPECT_TRUE(Logged("NuvGlobalUpgrade::MinorUpgrade", 159, "current version 2 , database version 2"));
    EXPECT_TRUE(Logged("NuvGlobalUpgrade::MinorUpgrade", 162, "not need upgrade."));
    EXPECT_EQ(NuvGlobalUpgrade::CheckDatabase(), 80);  // the second start finds it
    EXPECT_EQ(NuvGlobalUpgrade::DatabaseVersion(), 2);
}

TEST_F(NuvGlobalUpgradeTest, OnlyVersionOneIsCarriedForward) {
    // Compared as unsigned numbers, -1 is newer than 2; 0 is older but not version 1.
    for (const char* stored : {"-1", "0"}) {
        // Both rounds need a new database, because CheckDatabase reads the version from the file.
        platform::DeleteFile(DbPath());
        CreateDb();
        Sql(DbFile(), std::string("UPDATE ConfigurationInfo SET KeyValue = '") + stored + "'");
        EXPECT_EQ(NuvGlobalUpgrade::CheckDatabase(), 80);
        EXPECT_EQ(NuvGlobalUpgrade::MinorUpgrade(), 0);
    }
    EXPECT_TRUE(imported_.empty());
    EXPECT_TRUE(Logged("NuvGlobalUpgrade::MinorUpgrade", 159, "current version 2 , database version -1"));
    // The file left is that of the second round: its 0 stays, so MinorUpgrade did not mark it as
    // version 2.
    EXPECT_EQ(Rows(DbFile(), "SELECT KeyValue FROM ConfigurationInfo"), std::vector<std::string>{"0"});
}

TEST_F(NuvGlobalUpgradeTest, PreviousVersionIsCarriedForward) {
    // An old patch.db beside the missing database is what makes CheckDatabase report version 1,
    // even though it has just created the new file.
    testsupport::WriteFile(dir_ / "patch.db", "old data");
    EXPECT_EQ(NuvGlobalUpgrade::CheckDatabase(), 0);
    EXPECT_EQ(NuvGlobalUpgrade::DatabaseVersion(), 1);
    // Creation wrote 2, so the row is set back to 1; otherwise the last check could not show that
    // MinorUpgrade writes the 2.
    Sql(DbFile(), "UPDATE ConfigurationInfo SET KeyValue = '1'");  // as if the creation had been older
    EXPECT_EQ(NuvGlobalUpgrade::MinorUpgrade(), 0);
    // The upgrade hands over the KB folder once and keeps the old file under the name patch.db.bk
    // with its content unchanged.
    EXPECT_EQ(imported_, std::vector<std::wstring>{NuvGlobalConfig::Instance().KbDir()});
    EXPECT_FALSE(platform::PathExists(dir_.wpath() + L"patch.db"));
    EXPECT_EQ(testsupport::ReadFile(dir_ / "patch.db.bk"), "old data");
    EXPECT_EQ(Rows(DbFile(), "SELECT KeyValue FROM ConfigurationInfo"), std::vector<std::string>{"2"});
}

TEST_F(NuvGlobalUpgradeTest, DatabaseWithoutConfigurationInfoCannotBeMarkedUpgraded) {
    // This table lacks the columns the indexes are made on, and CheckDatabase still returns 80.
    // With no ConfigurationInfo the version counts as 1, so the upgrade does run.
    Sql(DbFile(), "CREATE TABLE HostSysLeakScanInfo (ID INTEGER PRIMARY KEY)");
    EXPECT_EQ(NuvGlobalUpgrade::CheckDatabase(), 80);
    EXPECT_EQ(NuvGlobalUpgrade::DatabaseVersion(), 1);
    EXPECT_EQ(NuvGlobalUpgrade::MinorUpgrade(), 0);
    EXPECT_EQ(imported_.size(), 1u);  // KbDir re-flagged, the rename of a missing patch.db ignored
    // There is no table to hold the number, so writing it gives 5, while MinorUpgrade above
    // returned 0 all the same. Its result therefore does not tell whether the new version was
    // stored.
    EXPECT_EQ(NuvGlobalUpgrade::SetDatabaseVersion(DbPath(), 2), 5);
    EXPECT_TRUE(Logged("NuvGlobalUpgrade::SetDatabaseVersion", 205, "open database error!"));
}

}  // namespace
}  // namespace patchdbtest
