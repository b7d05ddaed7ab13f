#pragma once
// Patchdesk on the desktop: a copy of the program in an installation folder beside a
// management center (its database on MariaDB asks for the catalogue's patches), a library
// published on a local server whose patch addresses point at a second local server, and the
// mirror on a third.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "publisher.h"
#include "support/mariadb_server.h"
#include "support/process.h"
#include "support/servers/http_server.h"
#include "support/servers/programs.h"

namespace patchdesktest {

using namespace testsupport;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One patch of the catalogue; the center asks for all of them.
struct Patch {
    int kb, level;
    std::string os = "win7";
    int64_t size = 20000;
};

inline std::string Update(const Patch& p, const std::string& date, const std::string& url) {
    return "<u><KBID>" + std::to_string(p.kb) + "</KBID><Name>Security update " + std::to_string(p.kb) +
           "</Name><Pubdate>" + date + "</Pubdate><WarnLevel>" + std::to_string(p.level) +
           "</WarnLevel><Subitems><s><Condition os=\"" + p.os + "\"/><CN><DownURL>" + url +
           "</DownURL><Size>" + std::to_string(p.size) + "</Size></CN></s></Subitems></u>";
}

// Client points of layout 101.
constexpr int kDownloadX = 550, kDownloadY = 380;     // 3312 / 3314
constexpr int kTabDownloadedX = 350, kTabY = 51;      // 3114
constexpr int kBoxX = 24;                             // tick box of a list row
constexpr int kFilterX = 518, kFilterY = 51;          // 3112
constexpr int kSelectAllX = 30, kSelectAllY = 380;    // 3310
constexpr int kSettingsX = 544, kSettingsY = 11;      // 103
constexpr int kImportX = 100, kImportY = 381;         // 3313
constexpr int kTabUndownloadedX = 250;                // 3113
constexpr int kCloseX = 580, kCloseY = 10;            // 102
inline int RowY(int row) { return 80 + row * 32 + 16; }     // list area starts at y 80

class PatchdeskWindow : public e2etest::DesktopTest {
protected:
    // On a port of its own (named in Config.INI): other test programs may run a center too.
    static void SetUpTestSuite() { center = new MariaDbServer(static_cast<unsigned>(testservers::FreePort()), "c3nter"); }
    static void TearDownTestSuite() {
        delete center;
        center = nullptr;
    }

    void SetUp() override { Prepare({{1, 3}, {2, 0}, {3, 0}}); }

    // The catalogue and the center's requests, newest first.
    void Prepare(const std::vector<Patch>& updates) {
        DesktopTest::SetUp();
        app = dir_ / "app/";
        fs::create_directories(app);
        fs::create_directories(dir_ / "server");
        fs::create_directories(dir_ / "center/kb/localkbdir");
        fs::copy_file(e2etest::Program("patchdesk"), app + "patchdesk");
        ASSERT_TRUE(library.routes().set_mount_point("/lib", dir_ / "server"));
        // A minute of data, 1000 bytes every 100 ms (before the general route, which would match too).
        patches.routes().Get("/w/kb4.msu", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(600000, "application/octet-stream", [this](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0 && !patches.SleepUnlessStopping(100ms)) return false;
                return sink.write(std::string(1000, '4').data(), 1000);
            });
        });
        patches.routes().Get("/w/(kb[0-9]+)\\.msu", [](const httplib::Request& req, httplib::Response& res) {
            if (req.matches[1] != "kb1") res.status = 404;
            else res.set_content(std::string(20000, '1'), "application/octet-stream");
        });
        mirror.routes().Get("/w/kb2.msu", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(20000, 'm'), "application/octet-stream");
        });
        for (auto* server : {&library, &patches, &mirror}) ASSERT_TRUE(server->Start()) << server->error();
        WriteFile(app + "Config.INI", "[Leaks]\r\nURL=" + library.Url("/lib/") +
                                          "\r\nList=system.dat\r\n[Patch]\r\nMirrorHost=localhost:" +
                                          std::to_string(mirror.port()) + "\r\n[Center]\r\nMysqlPort=" +
                                          std::to_string(center->port()) + "\r\n");
        WriteFile(dir_ / "registry.reg",
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra\\Hubcon]\r\n\"Path\"=\"" + (dir_ / "center") + "\"\r\n");
        WriteFile(dir_ / "center/db.conf", "[mysql]\nview_pass=\npassword=c3nter\n");
        std::string catalogue = "<lib><Updates>", requests;
        int day = static_cast<int>(updates.size());
        for (const Patch& p : updates) {
            const std::string url = patches.Url("/w/kb" + std::to_string(p.kb) + ".msu");
            catalogue += Update(p, "2020-1-" + std::to_string(day--), url);
            requests += std::string(requests.empty() ? "" : ",") + "('" + url + "', " + std::to_string(p.kb) + ")";
        }
        catalogue += "</Updates></lib>";
        std::string error;
        ASSERT_TRUE(patchlib::Publish({{"system.dat", catalogue, 0x11}}, {}, dir_.wpath() + L"server", error)) << error;
        center->Exec("DROP DATABASE IF EXISTS zenetdb; CREATE DATABASE zenetdb CHARACTER SET gbk; USE zenetdb;"
                     "CREATE TABLE syshotfixdetailinfo (Bulletin_url VARCHAR(512) NULL, sysleakinfo_id INT);"
                     "CREATE TABLE hostsysleakscaninfo (host_id INT, sysleakinfo_id INT);"
                     "INSERT INTO syshotfixdetailinfo VALUES " + requests + ";"
                     "INSERT INTO hostsysleakscaninfo SELECT 1, sysleakinfo_id FROM syshotfixdetailinfo;");
    }

    std::vector<std::string> Env() const {
        return {"PATCHDESK_REGISTRY=" + (dir_ / "registry.reg"), "XDG_RUNTIME_DIR=" + dir_.path(),
                // The key that protects a saved proxy password.
                "XDG_CONFIG_HOME=" + (dir_ / "config"),
                "no_proxy=127.0.0.1,localhost", "NO_PROXY=127.0.0.1,localhost"};
    }

    void Start() {
        auto env = Env();
        Launch({app + "patchdesk"}, env);
    }
    testsupport::Desktop::WindowId OpenedWindow() {
        Start();
        auto window = WaitWindow("^Tarvik终端安全管理系统离线补丁工具$");
        EXPECT_TRUE(WaitForText(app + "Patchdesk.log", "not need upgrade", 30s)) << ReadFile(app + "Patchdesk.log");
        return window;
    }
    size_t Count(const std::string& text) {
        const std::string log = ReadFile(app + "Patchdesk.log");
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }

    static inline MariaDbServer* center = nullptr;
    std::string app;
    testservers::TestHttpServer library, patches, mirror;
};

}  // namespace patchdesktest
