// Patchdesk on the desktop: a copy of the program in an installation folder beside a
// management center (its database on MariaDB asks for three patches), a library published
// on a local server whose patch addresses point at a second local server, and the mirror
// on a third. The window synchronizes, lists, ticks, downloads, copies into the store and
// hands over to a second instance.
#include <filesystem>
#include <thread>

#include "e2e_fixture.h"
#include "publisher.h"
#include "support/mariadb_server.h"
#include "support/process.h"
#include "support/servers/http_server.h"

using namespace testsupport;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string Update(int kb, int level, const std::string& date, const std::string& url) {
    return "<u><KBID>" + std::to_string(kb) + "</KBID><Name>Security update " + std::to_string(kb) + "</Name><Pubdate>" +
           date + "</Pubdate><WarnLevel>" + std::to_string(level) +
           "</WarnLevel><Subitems><s><Condition os=\"win7\"/><CN><DownURL>" + url +
           "</DownURL><Size>20000</Size></CN></s></Subitems></u>";
}

// Client points of layout 101.
constexpr int kDownloadX = 550, kDownloadY = 380;     // 3312 / 3314
constexpr int kTabDownloadedX = 350, kTabY = 51;      // 3114
constexpr int kBoxX = 24;                             // tick box of a list row
int RowY(int row) { return 80 + row * 32 + 16; }     // list area starts at y 80

class PatchdeskWindow : public e2etest::DesktopTest {
protected:
    static void SetUpTestSuite() { center = new MariaDbServer(5690, "c3nter"); }
    static void TearDownTestSuite() {
        delete center;
        center = nullptr;
    }

    void SetUp() override {
        DesktopTest::SetUp();
        app = dir_ / "app/";
        fs::create_directories(app);
        fs::create_directories(dir_ / "server");
        fs::create_directories(dir_ / "center/kb/localkbdir");
        fs::copy_file(e2etest::Program("patchdesk"), app + "patchdesk");
        ASSERT_TRUE(library.routes().set_mount_point("/lib", dir_ / "server"));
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
                                          std::to_string(mirror.port()) + "\r\n");
        WriteFile(dir_ / "registry.reg",
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra\\Hubcon]\r\n\"Path\"=\"" + (dir_ / "center") + "\"\r\n");
        WriteFile(dir_ / "center/db.conf", "[mysql]\nview_pass=\npassword=c3nter\n");
        std::string catalogue = "<lib><Updates>";
        catalogue += Update(1, 3, "2020-1-3", patches.Url("/w/kb1.msu"));
        catalogue += Update(2, 0, "2020-1-2", patches.Url("/w/kb2.msu"));
        catalogue += Update(3, 0, "2020-1-1", patches.Url("/w/kb3.msu"));
        catalogue += "</Updates></lib>";
        std::string error;
        ASSERT_TRUE(patchlib::Publish({{"system.dat", catalogue, 0x11}}, {}, dir_.wpath() + L"server", error)) << error;
        center->Exec("DROP DATABASE IF EXISTS zenetdb; CREATE DATABASE zenetdb CHARACTER SET gbk; USE zenetdb;"
                     "CREATE TABLE syshotfixdetailinfo (Bulletin_url VARCHAR(512) NULL, sysleakinfo_id INT);"
                     "CREATE TABLE hostsysleakscaninfo (host_id INT, sysleakinfo_id INT);"
                     "INSERT INTO syshotfixdetailinfo VALUES ('" + patches.Url("/w/kb1.msu") + "', 1), ('" +
                     patches.Url("/w/kb2.msu") + "', 2), ('" + patches.Url("/w/kb3.msu") + "', 3);"
                     "INSERT INTO hostsysleakscaninfo VALUES (1, 1), (1, 2), (2, 3);");
    }

    std::vector<std::string> Env() const {
        return {"PATCHDESK_REGISTRY=" + (dir_ / "registry.reg"), "XDG_RUNTIME_DIR=" + dir_.path(),
                "no_proxy=127.0.0.1,localhost", "NO_PROXY=127.0.0.1,localhost"};
    }

    static MariaDbServer* center;
    std::string app;
    testservers::TestHttpServer library, patches, mirror;
};
MariaDbServer* PatchdeskWindow::center = nullptr;

TEST_F(PatchdeskWindow, SynchronizesListsDownloadsAndUpdates) {
    Launch({app + "patchdesk"}, Env());
    auto window = WaitWindow("^Tarvik终端安全管理系统离线补丁工具$");
    ASSERT_NE(window, 0u);
    auto g = desktop_->GetGeometry(window);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, 600);
    EXPECT_EQ(g->height, 400);
    ExpectLooksLike(window, "patchdesk_opening.png");
    ASSERT_TRUE(WaitForText(app + "Patchdesk.log", "not need upgrade", 30s)) << ReadFile(app + "Patchdesk.log");

    // A second copy brings the first forward and ends with 0.
    Child second({app + "patchdesk"}, dir_ / "second.txt", [&] {
        auto env = desktop_->Env();
        for (const auto& e : Env()) env.push_back(e);
        return env;
    }());
    EXPECT_EQ(second.Wait(10s), 0) << ReadFile(dir_ / "second.txt");

    // High-risk KB1 starts ticked; tick the optional KB2 and KB3 (rows 3 and 4).
    desktop_->MoveTo(window, 300, 300);
    ASSERT_TRUE(desktop_->Click(window, kBoxX, RowY(3)));
    ASSERT_TRUE(desktop_->Click(window, kBoxX, RowY(4)));
    desktop_->MoveTo(window, 300, 300);
    ExpectLooksLike(window, "patchdesk_list.png");

    // KB1 from its address, KB2 from the mirror, KB3 from nowhere.
    ASSERT_TRUE(desktop_->Click(window, kDownloadX, kDownloadY));
    ASSERT_TRUE(WaitForText(app + "Patchdesk.log", "End-----------------------------", 30s));
    EXPECT_EQ(ReadFile(app + "KB/kb1.msu"), std::string(20000, '1'));
    EXPECT_EQ(ReadFile(app + "KB/kb2.msu"), std::string(20000, 'm'));
    EXPECT_FALSE(fs::exists(app + "KB/kb3.msu"));
    EXPECT_FALSE(fs::exists(app + "KB/kb3.msu.tmp"));
    desktop_->MoveTo(window, 300, 300);
    ExpectLooksLike(window, "patchdesk_downloaded_rows.png");

    // The downloaded tab lists both (ticked: high-risk KB1 by default); update copies them.
    ASSERT_TRUE(desktop_->Click(window, kTabDownloadedX, kTabY));
    ASSERT_TRUE(desktop_->Click(window, kBoxX, RowY(3)));  // KB2, the optional one
    ASSERT_TRUE(desktop_->Click(window, kDownloadX, kDownloadY));
    const std::string store = dir_ / "center/kb/localkbdir/";
    for (int i = 0; i < 100 && !(fs::exists(store + "kb1.msu") && fs::exists(store + "kb2.msu")); ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ReadFile(store + "kb1.msu"), std::string(20000, '1'));
    EXPECT_EQ(ReadFile(store + "kb2.msu"), std::string(20000, 'm'));
    desktop_->MoveTo(window, 300, 300);
    ExpectLooksLike(window, "patchdesk_updated.png");

    // Closing writes the end separator last.
    ASSERT_TRUE(desktop_->Click(window, 580, 10));
    EXPECT_EQ(program_->Wait(10s), 0);
    const std::string log = ReadFile(app + "Patchdesk.log");
    EXPECT_NE(log.find("OnBtnStart-----------------------------"), std::string::npos);
    EXPECT_NE(log.rfind("==================================end"), std::string::npos);
}

}  // namespace
