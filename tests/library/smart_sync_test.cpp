// Smart synchronization through the driver, with the center's database on MariaDB.
#include <stdlib.h>

#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "shell/nuv_global_config.h"
#include "fake_mysql_server.h"
#include "support/mariadb_server.h"
#include "sync_fixture.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// One MariaDB server serves the whole suite, while every test gets its own program folder,
// configuration and local catalogue. The tests here change db.conf and Config.INI but not the
// center's tables, so the rows inserted once hold for all of them.
class SmartSyncTest : public SyncTest {
protected:
    static void SetUpTestSuite() {
        center = new testsupport::MariaDbServer(5690, "c3nter");
        // Hosts 1 to 3 ask for four URLs through their leak ids. Two of them, q/KB2.MSU and
        // r/kb2.msu, share a file name apart from letter case, so the four requests come down to
        // three names: kb1, kb2 and kb9.
        center->Exec(
            "CREATE DATABASE zenetdb CHARACTER SET gbk; USE zenetdb;"
            "CREATE TABLE syshotfixdetailinfo (Bulletin_url VARCHAR(512) NULL, sysleakinfo_id INT);"
            "CREATE TABLE hostsysleakscaninfo (host_id INT, sysleakinfo_id INT);"
            "INSERT INTO syshotfixdetailinfo VALUES ('http://dl.example.com/p/kb1.msu', 1),"
            " ('http://dl.example.com/q/KB2.MSU', 2), ('http://dl.example.com/r/kb2.msu', 3),"
            " ('http://dl.example.com/p/kb9.msu', 4);"
            "INSERT INTO hostsysleakscaninfo VALUES (1, 1), (1, 2), (2, 3), (3, 4);");
    }
    static void TearDownTestSuite() {
        delete center;
        center = nullptr;
    }

    void SetUp() override {
        // The base call has to come first: it points PATCHDESK_REGISTRY at registry.reg and
        // initializes the configuration while that file does not exist yet.
        SyncTest::SetUp();
        WriteFile(tmp / "registry.reg", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra\\Hubcon]\n\"Path\"=\"" + tmp.path() + "center\"\n");
        WriteFile(tmp / "center/db.conf", "[mysql]\nview_pass=\npassword=c3nter\n");
        // Initializing again picks up the center just written. If the assertion after it fails,
        // gtest skips the test body, so no test runs without a center.
        NuvGlobalConfig::Instance().Initialize(tmp.wpath() + L"app/patchdesk");
        ASSERT_TRUE(NuvGlobalConfig::Instance().IsScEnvironment());
    }

    // A pointer, so the server starts with the suite and not during static initialization of the
    // program.
    static testsupport::MariaDbServer* center;
};
testsupport::MariaDbServer* SmartSyncTest::center = nullptr;

}  // namespace

TEST_F(SmartSyncTest, StoredFilesAreNotRequestedAgain) {
    // The store holds every requested file name, in other letter cases and sub-folders.
    for (const char* f : {"center/kb/localkbdir/KB1.MSU", "center/kb/localkbdir/sub/kb2.msu", "center/kb/localkbdir/x/kb9.msu"})
        WriteFile(tmp / f, "");
    NuvGlobalConfig::Instance().Initialize(tmp.wpath() + L"app/patchdesk");
    Publish({"http://dl.example.com/p/kb1.msu"});
    ASSERT_EQ(logic.MainSynchron(), 0);
    EXPECT_EQ(std::vector<int>(statuses.codes.begin(), statuses.codes.begin() + 8),
              (std::vector<int>{2, 6, 7, 8, 9, 10, 14, 16}));
    // Codes and progress grow together, so index 5 belongs to code 10, the sixth code above. Its
    // total is 0 because three stored files cover all four requests once case and folder are
    // ignored.
    EXPECT_EQ(statuses.progress[5].second, 0);  // total after filtering
    // With an empty store the same four requests give four of these, as the next test counts.
    EXPECT_EQ(statuses.Count(12), 0);
    EXPECT_EQ(statuses.codes.back(), 3);
    const std::string log = ReadFile(tmp / "app/Patchdesk.log") + Log();
    EXPECT_NE(log.find("]Get 0 sc patch(s).\r\n"), std::string::npos);
    EXPECT_NE(log.find("]synchronize smart patch success.\r\n"), std::string::npos);
    EXPECT_EQ(logic.LastSyncFailure(), SyncFailure::None);
}

TEST_F(SmartSyncTest, RequestsAreMarkedOrRememberedThenLearned) {
    Publish({"http://dl.example.com/p/kb1.msu"});
    ASSERT_EQ(logic.MainSynchron(), 0);
    // Four requests: none known yet (the catalogue was empty when they were read), so all
    // four are remembered; the full synchronization then learns kb1.
    EXPECT_EQ(statuses.Count(12), 4);
    EXPECT_EQ(statuses.Count(23), 1);
    ASSERT_EQ(patchdb::PatchList().size(), 1u);
    // Masking first ignores whatever other category bits the record carries.
    EXPECT_EQ(patchdb::PatchList()[0]->Category & kCategoryRequested, kCategoryRequested);
    std::vector<std::wstring> unknown;
    patchdb::GetUnknownUrls(db, unknown);
    // Remembered requests are told apart by URL, not by file name: four less the learned kb1
    // leaves q/KB2.MSU, r/kb2.msu and p/kb9.msu.
    EXPECT_EQ(unknown.size(), 3u);
}

TEST_F(SmartSyncTest, AnUnreachableCenterStillRunsTheFullSynchronization) {
    // Replaces the db.conf from SetUp with a password the server was not started with.
    WriteFile(tmp / "center/db.conf", "[mysql]\nview_pass=\npassword=wrong\n");
    Publish({"http://dl.example.com/p/kb1.msu"});
    ASSERT_EQ(logic.MainSynchron(), 0);
    // The first five codes match a successful run; only the sixth differs, 11 in place of 10.
    EXPECT_EQ(std::vector<int>(statuses.codes.begin(), statuses.codes.begin() + 6), (std::vector<int>{2, 6, 7, 8, 9, 11}));
    EXPECT_EQ(statuses.Count(24), 1);
    EXPECT_NE(Log().find("]synchronize smart patch error.\r\n"), std::string::npos);
    // The failed step shows here and not in the result of MainSynchron, which stays 0 because the
    // full synchronization went through.
    EXPECT_EQ(logic.LastSyncFailure(), SyncFailure::CenterDatabase);
}

TEST_F(SmartSyncTest, AServerAskingForThePasswordUncheckedFailsTheStep) {
    // Something else answers on the center's port and asks for MySQL 8's default method.
    testservers::FakeMysqlServer impostor({"caching_sha2_password", "", "", ""});
    // Keeps the [Leaks] section, without which the full synchronization would have no library
    // address.
    const std::string leaks = ReadFile(tmp / "app/Config.INI");
    // Each call rebuilds the file from the saved text, so a second call replaces the [Center]
    // section instead of adding another. The local name hides the suite's static server.
    auto center = [&](const std::string& more) {
        WriteFile(tmp / "app/Config.INI", leaks + "[Center]\r\nMysqlHost=127.0.0.1\r\nMysqlPort=" +
                                              std::to_string(impostor.port()) + "\r\n" + more);
    };
    center("");
    Publish({"http://dl.example.com/p/kb1.msu"});
    ASSERT_EQ(logic.MainSynchron(), 0);
    EXPECT_EQ(impostor.Received().find("c3nter"), std::string::npos);
    EXPECT_EQ(logic.LastSyncFailure(), SyncFailure::CenterDatabase);
    EXPECT_EQ(statuses.Count(24), 1);  // the full synchronization ran all the same
    std::string log = Log();
    EXPECT_NE(log.find("]Mysql connect err: the center database asks for the password by caching_sha2_password, which "
                       "hands it to the server: it is sent only over TLS with a checked certificate (Config.INI [Center] "
                       "MysqlCAFile) or encrypted with the server's public key (Config.INI [Center] MysqlServerPublicKey); "
                       "the password was not sent\r\n"),
              std::string::npos)
        << log;

    // The server's key, configured, is read from the setting's file before anything is sent.
    center("MysqlServerPublicKey=" + tmp / "gone.pem" + "\r\n");
    ASSERT_EQ(logic.MainSynchron(), 0);
    EXPECT_EQ(logic.LastSyncFailure(), SyncFailure::CenterDatabase);
    log = Log();
    // No test file named gone.pem is ever written, so opening it fails and the message has to name
    // both the setting and the path.
    EXPECT_NE(log.find("]Mysql connect err: MysqlServerPublicKey " + tmp / "gone.pem" + ": No such file or directory\r\n"),
              std::string::npos)
        << log;
}
