// Carrying requests and patches across an air gap with patchdesk-cli, and the commands that
// keep an installation in check: two installation folders, one with a management center
// on MariaDB and no network ("offline"), one with the update server and the patch server
// on loopback and no center ("connected").
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <map>

#include "publisher.h"
#include "support/mariadb_server.h"
#include "support/process.h"
#include "support/servers/http_server.h"
#include "support/servers/programs.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::string Update(int kb, const std::string& url) {
    return "<u><KBID>" + std::to_string(kb) + "</KBID><Name>Update " + std::to_string(kb) + "</Name><Pubdate>2021-1-" +
           std::to_string(kb) + "</Pubdate><WarnLevel>1</WarnLevel><Subitems><s><Condition os=\"win10\"/><CN><DownURL>" +
           url + "</DownURL><Size>20000</Size></CN></s></Subitems></u>";
}

class CliOffline : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        center = new testsupport::MariaDbServer(static_cast<unsigned>(testservers::FreePort()), "c3nter");
    }
    static void TearDownTestSuite() {
        delete center;
        center = nullptr;
    }

    void SetUp() override {
        for (const char* dir : {"offline", "connected", "server", "center/kb/localkbdir"}) fs::create_directories(tmp / dir);
        for (const char* side : {"offline", "connected"})
            fs::copy_file(std::string(getenv("PATCHDESK_BINARY_DIR")) + "/bin/patchdesk-cli", tmp / (std::string(side) + "/patchdesk-cli"));
        ASSERT_TRUE(library.routes().set_mount_point("/lib", tmp / "server"));
        patches.routes().Get("/w/(kb[0-9]+)\\.msu", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(20000, req.matches[1].str().back()), "application/octet-stream");
        });
        for (auto* server : {&library, &patches}) ASSERT_TRUE(server->Start()) << server->error();

        // The offline side's update server is a port nobody listens on.
        const std::string nowhere = "http://127.0.0.1:" + std::to_string(testservers::FreePort()) + "/lib/";
        WriteFile(tmp / "offline/Config.INI", "[Leaks]\r\nURL=" + nowhere + "\r\nList=system.dat\r\n[Center]\r\nMysqlPort=" +
                                                  std::to_string(center->port()) + "\r\n");
        WriteFile(tmp / "connected/Config.INI", "[Leaks]\r\nURL=" + library.Url("/lib/") + "\r\nList=system.dat\r\n");
        WriteFile(tmp / "center.reg", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra\\Hubcon]\r\n\"Path\"=\"" + (tmp / "center") + "\"\r\n");
        WriteFile(tmp / "center/db.conf", "[mysql]\nview_pass=\npassword=c3nter\n");
        WriteFile(tmp / "none.reg", "");

        std::string catalogue = "<lib><Updates>", requests;
        for (int kb : {1, 2, 3}) catalogue += Update(kb, Url(kb));
        catalogue += "</Updates></lib>";
        std::string error;
        ASSERT_TRUE(patchlib::Publish({{"system.dat", catalogue, 0x11}}, {}, tmp.wpath() + L"server", error)) << error;
        // The endpoints ask for KB1 and KB2.
        center->Exec("DROP DATABASE IF EXISTS zenetdb; CREATE DATABASE zenetdb CHARACTER SET gbk; USE zenetdb;"
                     "CREATE TABLE syshotfixdetailinfo (Bulletin_url VARCHAR(512) NULL, sysleakinfo_id INT);"
                     "CREATE TABLE hostsysleakscaninfo (host_id INT, sysleakinfo_id INT);"
                     "INSERT INTO syshotfixdetailinfo VALUES ('" + Url(1) + "', 1), ('" + Url(2) + "', 2);"
                     "INSERT INTO hostsysleakscaninfo SELECT 1, sysleakinfo_id FROM syshotfixdetailinfo;");
    }

    std::string Url(int kb) const { return patches.Url("/w/kb" + std::to_string(kb) + ".msu"); }

    int Run(const std::string& side, const std::vector<std::string>& args, std::string& out) {
        std::vector<std::string> argv = {tmp / (side + "/patchdesk-cli")};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string reg = tmp / (side == "offline" ? "center.reg" : "none.reg");
        const int status = testsupport::RunProgram(argv, tmp / "out.txt",
                                                   {"PATCHDESK_REGISTRY=" + reg, "no_proxy=127.0.0.1,localhost",
                                                    "NO_PROXY=127.0.0.1,localhost"});
        out = ReadFile(tmp / "out.txt");
        return status;
    }

    // The one JSON value a command printed (its last line for objects of --format json).
    static QJsonDocument Json(const std::string& out) {
        QJsonParseError error;
        auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
        if (error.error != QJsonParseError::NoError) {
            const size_t last = out.rfind("\n{");
            doc = QJsonDocument::fromJson(QByteArray::fromStdString(last == std::string::npos ? out : out.substr(last + 1)), &error);
        }
        EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
        return doc;
    }

    // The rows of the not-downloaded list (every scope) and of the downloaded list, by address.
    std::map<std::string, QJsonObject> Rows(const std::string& side, bool downloadedOnly = false) {
        std::map<std::string, QJsonObject> rows;
        for (bool downloaded : {false, true}) {
            if (downloadedOnly && !downloaded) continue;
            std::vector<std::string> args = {"list", "--scope", "all", "--format", "json"};
            if (downloaded) args.push_back("--downloaded");
            std::string out;
            EXPECT_EQ(Run(side, args, out), 0) << out;
            for (const auto& row : Json(out).array()) rows[row.toObject()["url"].toString().toStdString()] = row.toObject();
        }
        return rows;
    }

    static bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

    static testsupport::MariaDbServer* center;
    TempDir tmp;
    testservers::TestHttpServer library, patches;
};

testsupport::MariaDbServer* CliOffline::center = nullptr;

}  // namespace

TEST_F(CliOffline, RequestsOutPatchesBackAcrossTheAirGap) {
    std::string out;
    // Offline: the center's requests are read; the catalogue is still empty, so they wait
    // as addresses it does not know yet.
    ASSERT_EQ(Run("offline", {"sync"}, out), 1) << out;
    EXPECT_TRUE(Has(out, "网络不可用")) << out;
    ASSERT_EQ(Run("offline", {"requests", "export", tmp / "requests.json"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "已写出 2 个请求")) << out;
    const QJsonArray requests = Json(ReadFile(tmp / "requests.json")).object()["requests"].toArray();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].toObject()["file"].toString(), "kb1.msu");

    // Connected: exactly the requested patches are downloaded, then written to the medium.
    ASSERT_EQ(Run("connected", {"sync"}, out), 0) << out;
    ASSERT_EQ(Run("connected", {"download", "--requests", tmp / "requests.json", "--format", "json"}, out), 0) << out;
    EXPECT_EQ(Json(out).object()["downloaded"].toInt(), 2) << out;
    EXPECT_FALSE(fs::exists(tmp / "connected/KB/kb3.msu"));
    const std::string medium = tmp / "medium";
    ASSERT_EQ(Run("connected", {"export", medium, "--requests", tmp / "requests.json"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "补丁文件写入 2 个，已在介质上 0 个，失败 0 个")) << out;
    EXPECT_TRUE(fs::exists(medium + "/library/indexfenu.dat"));
    EXPECT_EQ(ReadFile(medium + "/patches/kb2.msu"), std::string(20000, '2'));
    // Again: nothing is written twice.
    ASSERT_EQ(Run("connected", {"export", medium, "--requests", tmp / "requests.json", "--format", "json"}, out), 0) << out;
    EXPECT_EQ(Json(out).object()["skipped"].toInt(), 2) << out;
    EXPECT_EQ(Json(out).object()["written"].toInt(), 0) << out;

    // Offline: the catalogue from the medium, then the patch files.
    ASSERT_EQ(Run("offline", {"sync", "--from", medium}, out), 0) << out;
    ASSERT_EQ(Run("offline", {"import", medium + "/patches"}, out), 0) << out;
    EXPECT_TRUE(Has(out, "已导入2个补丁")) << out;

    // The requested patches read the same on both sides, and stand as downloaded offline.
    auto offline = Rows("offline"), connected = Rows("connected");
    EXPECT_EQ(offline.size(), 3u);
    for (int kb : {1, 2}) {
        QJsonObject here = offline[Url(kb)], there = connected[Url(kb)];
        EXPECT_TRUE(here["requested"].toBool()) << kb;
        here.remove("requested");
        there.remove("requested");
        EXPECT_EQ(here, there) << kb;
        EXPECT_TRUE(here["downloaded"].toBool()) << kb;
        const std::string file = "KB/kb" + std::to_string(kb) + ".msu";
        EXPECT_EQ(ReadFile(tmp / ("offline/" + file)), ReadFile(tmp / ("connected/" + file))) << kb;
    }
    auto downloaded = Rows("offline", true);
    EXPECT_EQ(downloaded.size(), 2u);
    EXPECT_FALSE(offline[Url(3)]["downloaded"].toBool());
    ASSERT_EQ(Run("offline", {"requests", "export", "-"}, out), 0) << out;
    EXPECT_EQ(Json(out).object()["requests"].toArray().size(), 0) << out;
}
