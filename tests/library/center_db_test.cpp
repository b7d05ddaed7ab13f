// The management center's database: password sources and the requested URLs, against a
// real MariaDB server on port 5690.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <sys/stat.h>

#include "library/nuv_patch_library_logic.h"
#include "platform/data_protection.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"
#include "support/mariadb_server.h"
#include "support/temp_dir.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The server is started with this value, db.conf carries it in clear, and ReadsTheRequestedUrls
// holds its Base64 form as a literal, so a change here needs that literal redone. Twelve bytes
// encode to sixteen characters with no padding, and none of them is + or /, so the literal needs
// no @n@ marks.
constexpr char kRootPassword[] = "S3cret+pw/=x";

// A program folder, a center installation with its registry value and db.conf, and the log.
class CenterDb : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir((tmp / "app").c_str(), 0755);
        mkdir((tmp / "center").c_str(), 0755);
        setenv("PATCHDESK_REGISTRY", (tmp / "registry.reg").c_str(), 1);
        // tmp.path() ends in a separator, so Path names the center folder itself, without one at
        // its end; db.conf is looked up inside it.
        WriteFile(tmp / "registry.reg", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra\\Hubcon]\n\"Path\"=\"" + tmp.path() +
                                            "center\"\n");
        // The program path lies in app, which is why the Config.INI written there by a later test
        // is the one that counts.
        NuvGlobalConfig::Instance().Initialize(tmp.wpath() + L"app/patchdesk");
        LogWriter::Instance().Start(tmp.wpath() + L"Patchdesk.log");
    }
    // The log writer outlives the fixture, so it is stopped here, while the temporary folder still
    // exists; tmp is destroyed only after TearDown.
    void TearDown() override {
        LogWriter::Instance().Stop();
        unsetenv("PATCHDESK_REGISTRY");
    }
    // Gives everything logged since SetUp, not just the news: starting again keeps the file's
    // content, and tests rely on this when two Log() calls in a row look for lines of one earlier
    // call. The writer is stopped while the file is read.
    std::string Log() {
        LogWriter::Instance().Stop();
        std::string log = ReadFile(tmp / "Patchdesk.log");
        LogWriter::Instance().Start(tmp.wpath() + L"Patchdesk.log");
        return log;
    }
    // Replaces the whole file. An empty viewPass marks the password as clear text, "1" as encoded.
    void DbConf(const std::string& viewPass, const std::string& password) {
        WriteFile(tmp / "center/db.conf", "[mysql]\nview_pass=" + viewPass + "\npassword=" + password + "\n");
    }

    TempDir tmp;
    // One object serves the whole process. Tests steer it through the registry file, db.conf and
    // Config.INI, so they depend on these being read again at each call.
    NuvPatchLibraryLogic& logic = NuvPatchLibraryLogic::Instance();
};

// One server and one set of tables serve the whole suite. The test that stops the server is
// declared last, because a test after it would have nothing to connect to.
class CenterDbServer : public CenterDb {
protected:
    static void SetUpTestSuite() {
        server = new testsupport::MariaDbServer(5690, kRootPassword);
        // Patches 1, 2 and 3 are reported, patch 1 by two hosts; patch 4 is not. The five detail
        // rows therefore come down to three distinct values: kb1 once, kb2, and the NULL of patch
        // 3. The kb2 address has characters outside ASCII, so reading it also tests the conversion
        // from the database's GBK.
        server->Exec(
            "CREATE DATABASE zenetdb CHARACTER SET gbk;"
            "USE zenetdb;"
            "CREATE TABLE syshotfixdetailinfo (id INT AUTO_INCREMENT PRIMARY KEY, Bulletin_url VARCHAR(512) NULL,"
            " sysleakinfo_id INT);"
            "CREATE TABLE hostsysleakscaninfo (host_id INT, sysleakinfo_id INT);"
            "INSERT INTO syshotfixdetailinfo (Bulletin_url, sysleakinfo_id) VALUES"
            " ('http://dl.example.com/a/kb1.msu', 1), ('http://dl.example.com/a/kb1.msu', 1),"
            " ('http://dl.example.com/补丁/kb2.exe', 2), (NULL, 3), ('http://dl.example.com/a/kb4.msu', 4);"
            "INSERT INTO hostsysleakscaninfo VALUES (10, 1), (11, 1), (10, 2), (12, 3);");
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static testsupport::MariaDbServer* server;
};
testsupport::MariaDbServer* CenterDbServer::server = nullptr;

}  // namespace

TEST_F(CenterDb, PasswordSources) {
    const std::string fallback = "tulp+3097";
    // In the second row the marks turn into "++++PQ==", which decodes to FB EF BE and "=". The
    // third becomes "c2VjcmV0/z8=", which decodes to "secret", FF and "?". With view_pass empty
    // the same kind of marks stay in the password untouched.
    struct Case {
        const char* viewPass;
        const char* password;  // nullptr: no db.conf
        std::string expected;
        const char* logLine;
    } cases[] = {
        {"", "pl@1@in@2@", "pl@1@in@2@", "Get cleartext mysql password."},  // no decoding in clear text
        {"1", "@1@@1@@1@@1@PQ@2@@2@", "\xfb\xef\xbe=", "Get encode mysql password."},  // @1@ → +, @2@ → =
        {"1", "c2VjcmV0@3@z8@2@", "secret\xff?", "Get encode mysql password."},      // @3@ → /
        {"1", "not base64!", fallback, "Base64 decode err"},
        {"1", "", fallback, "Get default mysql password."},
        {nullptr, nullptr, fallback, "Get default mysql password."},  // missing db.conf reads as empty
    };
    for (const auto& c : cases) {
        // Without this the last case would still find the db.conf of the case before it.
        std::remove((tmp / "center/db.conf").c_str());
        if (c.password) DbConf(c.viewPass, c.password);
        EXPECT_EQ(logic.GetMysqlPassword(), c.expected) << (c.password ? c.password : "none");
        const std::string log = Log();
        // The bracket that ends the log prefix and the line end enclose the message, so it has to
        // be the entire text of a line.
        EXPECT_NE(log.rfind(std::string("]") + c.logLine + "\r\n"), std::string::npos) << c.logLine;
    }
    // The password itself never reaches the log.
    EXPECT_EQ(Log().find("pl@1@in"), std::string::npos);
}

TEST_F(CenterDb, NoCenterUsesTheDefaultOrTheSetting) {
    std::string path = "x";
    // The key is absent altogether here, unlike a key whose Path value has the wrong type. The "x"
    // put in beforehand shows that a failed lookup also clears the output.
    WriteFile(tmp / "registry.reg", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n");
    EXPECT_FALSE(logic.GetCenterPath(path));
    EXPECT_EQ(path, "");
    EXPECT_EQ(logic.GetMysqlPassword(), "tulp+3097");
    // An administrator's setting replaces the shipped default, also in the protected form.
    setenv("XDG_CONFIG_HOME", (tmp / "cfg").c_str(), 1);
    // XDG_CONFIG_HOME is set before the value is protected and cleared only after it is read back,
    // so both steps see the same user configuration folder, inside the temporary one.
    WriteFile(tmp / "app/Config.INI", "[Center]\nMysqlPassword=" + *platform::ProtectUserData("mine") + "\n");
    EXPECT_EQ(logic.GetMysqlPassword(), "mine");
    unsetenv("XDG_CONFIG_HOME");
    const std::string log = Log();
    EXPECT_NE(log.find("[NuvPatchLibraryLogic::GetCenterPath,"), std::string::npos);
    EXPECT_NE(log.find("]Reg open HKLM\\SOFTWARE\\Veltra\\Hubcon err, lasterr(2). "), std::string::npos) << log;
    EXPECT_NE(log.find("]Get syscenter path err, will use default mysql password.\r\n"), std::string::npos);
}

// A number, an expandable string and binary data each stand in for the plain string. The key
// itself opens, so the result is true, and the path comes back empty; true alone does not promise
// a usable path.
TEST_F(CenterDb, APathOfAnotherTypeReadsEmpty) {
    for (const char* data : {"dword:00000001", "hex(2):2f,00,6f,00,00,00", "hex:01,02"}) {
        WriteFile(tmp / "registry.reg", std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra\\Hubcon]\n\"Path\"=") + data + "\n");
        std::string path = "x";
        EXPECT_TRUE(logic.GetCenterPath(path)) << data;
        EXPECT_EQ(path, "") << data;
    }
}

TEST_F(CenterDbServer, ReadsTheRequestedUrls) {
    DbConf("", kRootPassword);
    std::vector<std::wstring> urls = {L"kept"};
    ASSERT_EQ(logic.GetDownUrlsFromSCDB(urls), 0);
    // The query has no ORDER BY, so the rows may come in any order. Sorting starts after "kept",
    // which has to stay in front to show that the call appends to the list.
    std::sort(urls.begin() + 1, urls.end());
    // Distinct URLs of reported patches only; a NULL URL reads as empty text; GBK text converts.
    std::vector<std::wstring> expected = {L"kept", L"", L"http://dl.example.com/a/kb1.msu",
                                          L"http://dl.example.com/补丁/kb2.exe"};
    EXPECT_EQ(urls, expected);

    // The encoded form of the same password.
    DbConf("1", "UzNjcmV0K3B3Lz14");
    // Results are appended, so the list is emptied to let the count of 3 speak for this call
    // alone.
    urls.clear();
    EXPECT_EQ(logic.GetDownUrlsFromSCDB(urls), 0);
    EXPECT_EQ(urls.size(), 3u);
}

// Three different failures share the return value 5; only the log tells them apart.
TEST_F(CenterDbServer, WrongPasswordMissingTableAndStoppedServerGive5) {
    DbConf("", "wrong");
    std::vector<std::wstring> urls;
    EXPECT_EQ(logic.GetDownUrlsFromSCDB(urls), 5);
    EXPECT_NE(Log().find("[NuvPatchLibraryLogic::GetDownUrlsFromSCDB,"), std::string::npos);
    EXPECT_NE(Log().find("]Mysql access denied err.\r\n"), std::string::npos);

    DbConf("", kRootPassword);
    // Moving the table that the inner SELECT reads lets the login succeed and the query fail. It
    // is moved back before the log is examined, which loses nothing since the log accumulates.
    server->Exec("RENAME TABLE zenetdb.hostsysleakscaninfo TO zenetdb.moved");
    EXPECT_EQ(logic.GetDownUrlsFromSCDB(urls), 5);
    server->Exec("RENAME TABLE zenetdb.moved TO zenetdb.hostsysleakscaninfo");
    EXPECT_NE(Log().find("]Mysql open record err, SQL: SELECT distinct Bulletin_url FROM syshotfixdetailinfo where "
                         "sysleakinfo_id in (select distinct sysleakinfo_id from hostsysleakscaninfo)\r\n"),
              std::string::npos);

    server->Stop();
    EXPECT_EQ(logic.GetDownUrlsFromSCDB(urls), 5);
    // The same list went through all three failures, so this shows that none of them left a
    // partial result.
    EXPECT_TRUE(urls.empty());
    // A server that is not running refused no login.
    EXPECT_NE(Log().find("]Mysql connect err: Can't connect to server on 'localhost'"), std::string::npos) << Log();
}
