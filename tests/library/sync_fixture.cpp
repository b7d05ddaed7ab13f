/*
 * Gives each synchronization test a program folder and a library on a local HTTP server, with
 * helpers to fill and inspect them. SetUp starts the server and writes a Config.INI pointing at it
 * before it initializes the configuration; Publish then fills the served folder. The
 * configuration, the log writer and the patch list are shared by the whole process, so SetUp and
 * TearDown clear the list and start and stop the log around each test.
 */
#include "sync_fixture.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>

#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "platform/text.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

std::string CatalogueXml(const std::vector<std::string>& urls, const std::string& os) {
    std::string xml = "<lib ver=\"1\"><Updates num=\"" + std::to_string(urls.size()) + "\">";
    int kb = 1000;
    for (const auto& url : urls) {
        // The URL goes in unescaped, so callers must not pass one containing & or <.
        xml += "<u><KBID>" + std::to_string(kb++) + "</KBID><Name>Update for " + url + "</Name>"
               "<Pubdate>2024-5-14</Pubdate><WarnLevel>1</WarnLevel><Subitems><s><Condition os=\"" + os +
               "\"/><CN><DownURL>" + url + "</DownURL><Size>1234</Size></CN></s></Subitems></u>";
    }
    return xml + "</Updates></lib>";
}

void Sql(const std::wstring& db, const std::string& sql) {
    sqlite3* handle = nullptr;
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_EQ(sqlite3_open(platform::WideToUtf8(db).c_str(), &handle), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
    sqlite3_close(handle);
}

void SyncTest::SetUp() {
    mkdir((tmp / "app").c_str(), 0755);
    mkdir((tmp / "server").c_str(), 0755);
    setenv("PATCHDESK_REGISTRY", (tmp / "registry.reg").c_str(), 1);  // no center unless a test writes one
    ASSERT_TRUE(server.routes().set_mount_point("/lib", tmp / "server"));
    ASSERT_TRUE(server.Start()) << server.error();
    WriteFile(tmp / "app/Config.INI", "[Leaks]\r\nURL=" + server.Url("/lib") + "\r\nList=system.dat$office.dat\r\n");
    NuvGlobalConfig::Instance().Initialize(tmp.wpath() + L"app/patchdesk");
    db = NuvGlobalConfig::Instance().LocalDbPath();
    LogWriter::Instance().Start(tmp.wpath() + L"app/Patchdesk.log");
    patchdb::PatchList().clear();
    logic.SetCallback(&statuses);
}

void SyncTest::TearDown() {
    LogWriter::Instance().Stop();
    patchdb::PatchList().clear();
    unsetenv("PATCHDESK_REGISTRY");
}

void SyncTest::Publish(const std::vector<std::string>& systemUrls, patchlib::LayoutOptions options) {
    std::string error;
    ASSERT_TRUE(patchlib::Publish({{"system.dat", CatalogueXml(systemUrls), 0x5A}, {"office.dat", CatalogueXml({}), 0x21}},
                                  options, tmp.wpath() + L"server", error))
        << error;
}

std::string SyncTest::Log() {
    // The writer is stopped while the file is read, then started on the same path so that the test
    // can go on logging.
    LogWriter::Instance().Stop();
    std::string log = ReadFile(tmp / "app/Patchdesk.log");
    LogWriter::Instance().Start(tmp.wpath() + L"app/Patchdesk.log");
    return log;
}

std::vector<std::wstring> SyncTest::StoredUrls() {
    // Loading from the database fills the shared list, so the current one is set aside and swapped
    // back afterwards. A test can therefore still check the list in memory after this call.
    PatchFileList saved;
    saved.swap(patchdb::PatchList());
    patchdb::GetPatchListFromLocalDB(db);
    std::vector<std::wstring> urls;
    for (const auto& r : patchdb::PatchList()) urls.push_back(r->DownURL);
    patchdb::PatchList().swap(saved);
    std::sort(urls.begin(), urls.end());
    return urls;
}
