// Patchdesk on the desktop (the installation of patchdesk_fixture.h). The window
// synchronizes, lists, filters, ticks, downloads (directly or through the proxy of its
// settings dialog), copies into the store and hands over to a second instance.
#include <filesystem>
#include <thread>

#include "dialog_points.h"
#include "patchdesk_fixture.h"
#include "platform/folder_lock.h"
#include "platform/text.h"
#include "support/servers/proxies.h"

using namespace patchdesktest;

namespace {

TEST_F(PatchdeskWindow, SynchronizesListsDownloadsAndUpdates) {
    // The opening is held (as by a CLI run) until it has been photographed, so the picture
    // does not depend on how fast the machine synchronizes.
    platform::FolderLock other;
    ASSERT_EQ(other.Take(platform::Utf8ToWide(app), false), platform::FolderLock::Outcome::Taken);
    Launch({app + "patchdesk"}, Env());
    auto window = WaitWindow("^Tarvik终端安全管理系统离线补丁工具$");
    ASSERT_NE(window, 0u);
    auto g = desktop_->GetGeometry(window);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, 600);
    EXPECT_EQ(g->height, 400);
    ExpectLooksLike(window, "patchdesk_opening.png");
    other.Release();
    ASSERT_TRUE(WaitForText(app + "Patchdesk.log", "not need upgrade", 30s)) << ReadFile(app + "Patchdesk.log");

    // Minimised, then a second copy: it brings the first back to the front and ends with 0.
    auto visible = [&] {
        ToolResult r = RunTool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program_->pid()),
                                "--name", "Tarvik"}, desktop_->Env());
        return r.status == 0 && !r.output.empty();
    };
    ASSERT_TRUE(desktop_->Click(window, 566, 11));  // 101, minimise
    ASSERT_TRUE(WaitUntil([&] { return !visible(); }, 10s));
    Child second({app + "patchdesk"}, dir_ / "second.txt", [&] {
        auto env = desktop_->Env();
        for (const auto& e : Env()) env.push_back(e);
        return env;
    }());
    EXPECT_EQ(second.Wait(10s), 0) << ReadFile(dir_ / "second.txt");
    EXPECT_TRUE(WaitUntil(visible, 10s));
    EXPECT_EQ(desktop_->WaitForWindow(program_->pid(), "^Tarvik终端安全管理系统离线补丁工具$"), window);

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

    // KB3's status cell tells why: the mirror's HTTP status, as a tooltip over the cell.
    {
        auto geo = desktop_->GetGeometry(window);
        ASSERT_TRUE(geo);
        // Wide enough for the whole tip, which starts at the pointer.
        const std::string crop = "960x460+" + std::to_string(geo->x) + "+" + std::to_string(geo->y);
        auto grab = [&](const std::string& png) {
            return RunTool({"import", "-window", "root", "-crop", crop, "+repage", "png:" + png}, desktop_->Env()).status == 0;
        };
        const std::string before = dir_ / "no-tip.png", tip = dir_ / "tip.png";
        ASSERT_TRUE(grab(before));
        desktop_->MoveTo(window, 545, RowY(4));
        desktop_->MoveTo(window, 546, RowY(4));
        ASSERT_TRUE(WaitUntil([&] { return grab(tip) && Desktop::DifferingPixels(before, tip) > 300; }, 10s));
        EXPECT_TRUE(MatchesReference(tip, e2etest::SourceDir() + "/tests/e2e/reference/patchdesk_failure_tip.png", 0.02));
    }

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

class PatchdeskSlowDownload : public PatchdeskWindow {
protected:
    void SetUp() override { Prepare({{4, 3}}); }
};

TEST_F(PatchdeskSlowDownload, PauseLeavesNoPartialFileAndReturnsTheButton) {
    auto window = OpenedWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(desktop_->Click(window, kDownloadX, kDownloadY));
    // Some data first: it also puts the second click past the double-click time.
    ASSERT_TRUE(WaitUntil([&] {
        std::error_code ec;
        return fs::file_size(app + "KB/kb4.msu.tmp", ec) >= 8000 && !ec;
    }, 20s)) << ReadFile(app + "Patchdesk.log");
    ASSERT_TRUE(desktop_->Click(window, kDownloadX, kDownloadY));  // now "暂停下载"
    ASSERT_TRUE(WaitForText(app + "Patchdesk.log", "OnBtnStop-----------------------------", 20s)) << ReadFile(app + "Patchdesk.log");
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(app + "KB/kb4.msu.tmp"); }, 10s));
    EXPECT_FALSE(fs::exists(app + "KB/kb4.msu"));
    // The button reads "开始下载" again: the next click starts.
    ASSERT_TRUE(WaitUntil([&] {
        desktop_->Click(window, kDownloadX, kDownloadY);
        return Count("OnBtnStart-----------------------------") == 2;
    }, 10s));
}

class PatchdeskSystems : public PatchdeskWindow {
protected:
    void SetUp() override { Prepare({{1, 3}, {2, 0, "win10"}, {3, 3, "win10"}, {5, 0}}); }
};

TEST_F(PatchdeskSystems, FilterNarrowsTheListToTheChosenSystem) {
    auto window = OpenedWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(desktop_->Click(window, kFilterX, kFilterY));
    auto dialog = desktop_->WaitForWindow(program_->pid(), "^补丁筛选$");
    ASSERT_TRUE(dialog);
    auto main = desktop_->GetGeometry(window);
    ASSERT_TRUE(main);
    EXPECT_TRUE(desktop_->WaitGeometry(*dialog, [&](const Desktop::Geometry& g) {
        return g.x == main->x + 100 && g.y == main->y + 111 && g.width == 480 && g.height == 230;
    }));
    ExpectSettledLooksLike(*dialog, "patchdesk_filter_dialog.png");
    // Win10 only: "all" off, then its one box.
    ASSERT_TRUE(desktop_->Click(*dialog, e2etest::kOsAll.x, e2etest::kOsAll.y));
    ASSERT_TRUE(desktop_->Click(*dialog, e2etest::OsBox(10).x, e2etest::OsBox(10).y));
    ASSERT_TRUE(desktop_->Click(*dialog, e2etest::kFilterOk.x, e2etest::kFilterOk.y));
    ASSERT_TRUE(desktop_->WaitWindowGone(*dialog));

    // The list holds KB3 (high risk) and KB2 (optional) only; "全选" ticks both, and the
    // download then fetches exactly those.
    ASSERT_TRUE(desktop_->Click(window, kSelectAllX, kSelectAllY));
    desktop_->MoveTo(window, 300, 15);
    ExpectSettledLooksLike(window, "patchdesk_filtered.png");
    ExpectPartLooksLike(window, 1, 80, 598, 280, "patchdesk_filtered_rows.png", 0.002);
    ASSERT_TRUE(desktop_->Click(window, kDownloadX, kDownloadY));
    ASSERT_TRUE(WaitForText(app + "Patchdesk.log", "End-----------------------------", 30s));
    std::vector<std::string> fetched;
    const std::string log = ReadFile(app + "Patchdesk.log");
    for (size_t at = log.find("Downloading(Out): "); at != std::string::npos; at = log.find("Downloading(Out): ", at + 1))
        fetched.push_back(log.substr(at + 18, log.find_first_of("\r\n", at) - at - 18));
    EXPECT_EQ(fetched, (std::vector<std::string>{patches.Url("/w/kb3.msu"), patches.Url("/w/kb2.msu")})) << log;
}

// Enough patches that the list scrolls (it shows about eight rows).
class PatchdeskLongList : public PatchdeskWindow {
protected:
    void SetUp() override {
        std::vector<Patch> updates;
        for (int kb = 1; kb <= 16; ++kb) updates.push_back({kb, kb % 2 ? 3 : 0});
        Prepare(updates);
    }
    // The list area left of the scroll bar (client x 1-582, y 80-354) once its picture has
    // settled, the pointer away from it; `skipTop` rows of pixels left out at the top and
    // `skipBottom` at the bottom.
    std::string SettledList(Desktop::WindowId window, const std::string& name, int skipTop = 0, int skipBottom = 0) {
        desktop_->MoveTo(window, 300, 15);
        const std::string whole = dir_ / "list-whole.png", a = dir_ / (name + "-a.png"), b = dir_ / name;
        const std::string crop = "582x" + std::to_string(275 - skipTop - skipBottom) + "+1+" + std::to_string(80 + skipTop);
        auto shot = [&](const std::string& out) {
            return desktop_->Screenshot(window, whole) &&
                   RunTool({"convert", whole, "-crop", crop, "+repage", "png:" + out}).status == 0;
        };
        EXPECT_TRUE(WaitUntil([&] {
            if (!shot(a) || !shot(b)) return false;
            const std::string colors = RunTool({"identify", "-format", "%k", b}).output;
            return Desktop::DifferingPixels(a, b, 0) == 0 && std::atol(colors.c_str()) > 20;
        })) << "the list's picture did not settle";
        return b;
    }
};

// Client points of the scroll bar's arrows: the bar takes the 15 pixels right of the rows,
// an arrow the 13 pixels at either end.
constexpr int kArrowX = 591, kUpArrowY = 86, kDownArrowY = 348;

TEST_F(PatchdeskLongList, ScrollBarArrowsMoveTheListOneLineAndBack) {
    auto window = OpenedWindow();
    ASSERT_NE(window, 0u);
    const std::string top = SettledList(window, "top.png"), belowFirstLine = SettledList(window, "below.png", 20, 0);
    ASSERT_TRUE(desktop_->Click(window, kArrowX, kDownArrowY));
    // One line is 20 pixels: what was 20 pixels down is now at the top.
    EXPECT_EQ(Desktop::DifferingPixels(belowFirstLine, SettledList(window, "down.png", 0, 20), 0), 0);
    ASSERT_TRUE(desktop_->Click(window, kArrowX, kUpArrowY));
    EXPECT_EQ(Desktop::DifferingPixels(top, SettledList(window, "back.png"), 0), 0);
}

TEST_F(PatchdeskLongList, KeyboardMovesTicksAndStartsTheDownload) {
    auto window = OpenedWindow();
    ASSERT_NE(window, 0u);
    // A click on the first patch's title: the list has the keyboard, that row is current.
    ASSERT_TRUE(desktop_->Click(window, 150, RowY(1)));
    const std::string top = SettledList(window, "key-top.png");
    // End scrolls to the last (optional) patch, Space ticks it; Home comes back, Space
    // unticks the first high-risk patch.
    ASSERT_TRUE(desktop_->Key(window, "End"));
    EXPECT_GT(Desktop::DifferingPixels(top, SettledList(window, "key-end.png"), 0), 0);
    ASSERT_TRUE(desktop_->Key(window, "space"));
    ASSERT_TRUE(desktop_->Key(window, "Home"));
    EXPECT_EQ(Desktop::DifferingPixels(top, SettledList(window, "key-home.png"), 0), 0);
    ASSERT_TRUE(desktop_->Key(window, "space"));
    // Tab leaves the list for "全选", "导入补丁库" and "开始下载"; Enter there starts.
    for (const char* key : {"Tab", "Tab", "Tab", "Return"}) ASSERT_TRUE(desktop_->Key(window, key));
    ASSERT_TRUE(WaitForText(app + "Patchdesk.log", "End-----------------------------", 30s)) << ReadFile(app + "Patchdesk.log");
    // Seven of the eight high-risk patches and one optional one: odd and even KB numbers.
    int odd = 0, even = 0;
    const std::string log = ReadFile(app + "Patchdesk.log");
    const std::string prefix = "Downloading(Out): " + patches.Url("/w/kb");
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1))
        (std::atoi(log.c_str() + at + prefix.size()) % 2 ? odd : even)++;
    EXPECT_EQ(odd, 7) << log;
    EXPECT_EQ(even, 1) << log;
}

// At 200 % the window is twice the size and drawn with the screen's pixels: pictures from
// their "@2x" copies, text and rows at full resolution.
TEST_F(PatchdeskWindow, SharpAtTwiceTheScale) {
    auto env = Env();
    env.push_back("QT_SCALE_FACTOR=2");
    Launch({app + "patchdesk"}, env);
    auto window = WaitWindow("^Tarvik终端安全管理系统离线补丁工具$");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForText(app + "Patchdesk.log", "not need upgrade", 30s)) << ReadFile(app + "Patchdesk.log");
    auto g = desktop_->GetGeometry(window);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, 1200);
    EXPECT_EQ(g->height, 800);
    desktop_->MoveTo(window, 600, 40);  // on the title, away from every control
    ExpectSettledLooksLike(window, "patchdesk_main_200.png");
}

TEST_F(PatchdeskWindow, ProxySavedInTheSettingsCarriesTheNextDownload) {
    testservers::TinyProxy proxy;
    ASSERT_TRUE(proxy.Start("alice", "s3cret")) << proxy.error();
    auto window = OpenedWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(desktop_->Click(window, kSettingsX, kSettingsY));
    auto settings = desktop_->WaitForWindow(program_->pid(), "工具-设置$");
    ASSERT_TRUE(settings);
    ExpectSettledLooksLike(*settings, "patchdesk_settings_dialog.png");  // no setting.ini yet
    ASSERT_TRUE(desktop_->Click(*settings, e2etest::kCustom.x, e2etest::kCustom.y));  // "Http Proxy(Get)" is chosen
    using e2etest::Pt;
    for (auto [box, text] : {std::pair<Pt, std::string>{e2etest::kServer, "127.0.0.1"},
                             {e2etest::kPort, std::to_string(proxy.port())},
                             {e2etest::kUser, "alice"},
                             {e2etest::kPassword, "s3cret"}})
        ASSERT_TRUE(TypeAt(*settings, box.x, box.y, text));
    ASSERT_TRUE(desktop_->Click(*settings, e2etest::kSettingsOk.x, e2etest::kSettingsOk.y));
    ASSERT_TRUE(desktop_->WaitWindowGone(*settings));
    EXPECT_NE(ReadFile(app + "setting.ini").find("ProxyType=1"), std::string::npos) << ReadFile(app + "setting.ini");

    // KB1, ticked from the start, through the proxy.
    ASSERT_TRUE(desktop_->Click(window, kDownloadX, kDownloadY));
    ASSERT_TRUE(WaitForText(app + "Patchdesk.log", "End-----------------------------", 30s));
    EXPECT_EQ(ReadFile(app + "KB/kb1.msu"), std::string(20000, '1'));
    EXPECT_NE(proxy.Log().find("/w/kb1.msu"), std::string::npos) << proxy.Log();
    desktop_->MoveTo(window, 300, 15);
    ExpectPartLooksLike(window, 1, RowY(1) - 16, 598, 32, "patchdesk_proxy_done_row.png", 0.002);
}

TEST_F(PatchdeskWindow, ImportShowsTheCountAndListsTheFiles) {
    fs::create_directories(dir_ / "elsewhere");
    // Of the catalogue's size: a file of another size is refused.
    const std::string fetched = "fetched elsewhere" + std::string(20000 - 17, '3');
    WriteFile(dir_ / "elsewhere/kb3.msu", fetched);
    WriteFile(dir_ / "elsewhere/kb2.msu", "cut short");  // refused, and named in the result
    auto window = OpenedWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(desktop_->Click(window, 100, 381));  // "导入补丁库"
    auto chooser = desktop_->WaitForWindow(program_->pid(), "^请选择需要导入的目录：$");
    ASSERT_TRUE(chooser);
    ToolResult typed = RunTool({"xdotool", "type", "--window", std::to_string(*chooser), "--delay", "20",
                                dir_ / "elsewhere"}, desktop_->Env());
    ASSERT_EQ(typed.status, 0) << typed.output;
    ASSERT_TRUE(desktop_->Key(*chooser, "Return"));
    auto box = desktop_->WaitForWindow(program_->pid(), "^提示$");
    ASSERT_TRUE(box);
    EXPECT_EQ(ReadFile(app + "KB/kb3.msu"), fetched);
    EXPECT_TRUE(WaitForText(app + "Patchdesk.log", "import 1 patch(es)", 10s));
    EXPECT_FALSE(fs::exists(app + "KB/kb2.msu"));
    ExpectSettledLooksLike(*box, "patchdesk_import_result.png");
    ASSERT_TRUE(desktop_->Key(*box, "Return"));
    EXPECT_TRUE(desktop_->WaitWindowGone(*box));
}

TEST_F(PatchdeskWindow, DatabaseThatCannotBeOpenedShowsTheErrorBox) {
    // The database's name leads into a folder that does not exist: it can be neither opened
    // nor made (a permission would not stop the tests' root account).
    fs::create_symlink(dir_ / "missing/kpatch.db", app + "kpatch.db");
    Start();
    auto window = WaitWindow("^Tarvik终端安全管理系统离线补丁工具$");
    ASSERT_NE(window, 0u);
    auto box = desktop_->WaitForWindow(program_->pid(), "^错误$", 30s);
    ASSERT_TRUE(box) << ReadFile(app + "Patchdesk.log");
    ASSERT_TRUE(desktop_->Key(*box, "Return"));
    EXPECT_TRUE(desktop_->WaitWindowGone(*box));
    desktop_->MoveTo(window, 300, 300);
    ExpectLooksLike(window, "patchdesk_database_error.png");
    ASSERT_TRUE(desktop_->Click(window, 580, 10));
    EXPECT_EQ(program_->Wait(10s), 0);
}

TEST_F(PatchdeskWindow, OpeningWaitsForAnotherProgramWorkingOnTheInstallation) {
    // Another program (patchdesk-cli writing, say) holds the installation's lock.
    platform::FolderLock other;
    ASSERT_EQ(other.Take(platform::Utf8ToWide(app), false), platform::FolderLock::Outcome::Taken);
    Start();
    auto window = WaitWindow("^Tarvik终端安全管理系统离线补丁工具$");
    ASSERT_NE(window, 0u);
    // The window says why it waits (its look changes from the plain opening), and does not
    // synchronize meanwhile.
    const std::string opening = e2etest::SourceDir() + "/tests/e2e/reference/patchdesk_opening.png";
    ASSERT_TRUE(WaitUntil([&] {
        const std::string shot = dir_ / "waiting.png";
        if (!desktop_->Screenshot(window, shot)) return false;
        // The same window (not a frame still being drawn) with the status text added.
        const long differing = Desktop::DifferingPixels(shot, opening);
        return differing > 200 && differing < 10000;
    }, 10s));
    ExpectLooksLike(window, "patchdesk_waiting.png");
    EXPECT_EQ(Count("MainSynchron"), 0u);
    other.Release();
    ASSERT_TRUE(WaitForText(app + "Patchdesk.log", "not need upgrade", 30s));
}

}  // namespace

// Patches carried across an air gap stand in the window's downloaded list: this folder has
// no network, a second copy of patchdesk-cli has the library and the patch servers but no
// center. Requests out, download and export there, sync --from and import here.
TEST_F(PatchdeskWindow, CarriedPatchesAreListedAsDownloaded) {
    const std::string connected = dir_ / "connected/", medium = dir_ / "medium";
    fs::create_directories(connected);
    for (const std::string& to : {app, connected}) fs::copy_file(e2etest::Program("patchdesk-cli"), to + "patchdesk-cli");
    fs::copy_file(app + "Config.INI", connected + "Config.INI");
    WriteFile(app + "Config.INI", "[Leaks]\r\nURL=http://127.0.0.1:" + std::to_string(testservers::FreePort()) +
                                      "/lib/\r\nList=system.dat\r\n[Center]\r\nMysqlPort=" + std::to_string(center->port()) + "\r\n");
    WriteFile(dir_ / "none.reg", "");
    auto cli = [&](const std::string& where, std::vector<std::string> args) {
        args.insert(args.begin(), where + "patchdesk-cli");
        std::vector<std::string> env = Env();
        if (where == connected) env[0] = "PATCHDESK_REGISTRY=" + (dir_ / "none.reg");
        return RunProgram(args, dir_ / "cli.txt", env);
    };
    const std::string requests = dir_ / "requests.json";
    EXPECT_EQ(cli(app, {"sync"}), 1) << ReadFile(dir_ / "cli.txt");  // the center's requests; no library
    ASSERT_EQ(cli(app, {"requests", "export", requests}), 0) << ReadFile(dir_ / "cli.txt");
    ASSERT_EQ(cli(connected, {"sync"}), 0) << ReadFile(dir_ / "cli.txt");
    EXPECT_EQ(cli(connected, {"download", "--requests", requests}), 1) << ReadFile(dir_ / "cli.txt");  // KB3: nowhere
    EXPECT_EQ(cli(connected, {"export", medium, "--requests", requests}), 1) << ReadFile(dir_ / "cli.txt");
    ASSERT_EQ(cli(app, {"sync", "--from", medium}), 0) << ReadFile(dir_ / "cli.txt");
    ASSERT_EQ(cli(app, {"import", medium + "/patches"}), 0) << ReadFile(dir_ / "cli.txt");
    EXPECT_EQ(ReadFile(app + "KB/kb2.msu"), std::string(20000, 'm'));

    // The commands share the log: the window's own opening is the next one written.
    const size_t opened = Count("not need upgrade");
    Start();
    auto window = WaitWindow("^Tarvik终端安全管理系统离线补丁工具$");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitUntil([&] { return Count("not need upgrade") > opened; }, 30s)) << ReadFile(app + "Patchdesk.log");
    ASSERT_TRUE(desktop_->Click(window, kTabDownloadedX, kTabY));
    desktop_->MoveTo(window, 300, 300);
    ExpectSettledLooksLike(window, "patchdesk_carried.png");
}
