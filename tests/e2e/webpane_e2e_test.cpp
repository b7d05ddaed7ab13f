// Webpane as a user meets it: the program copied into a folder with its Webpane.ini, the
// page served from 127.0.0.1, the window driven at the layout's coordinates.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <optional>
#include <regex>

#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "support/servers/http_server.h"

using namespace testsupport;

namespace {

// Layout 101: the title strip's buttons (24-pixel images at -90,15 and -50,15).
constexpr int kWidth = 1300;
constexpr int kMinimizeX = kWidth - 90 + 12, kCloseX = kWidth - 50 + 12, kButtonY = 15 + 12;
constexpr char kEmulationKey[] =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION]";

// The page paints, then tells the server: the request for /painted means it is on screen.
constexpr char kPage[] = R"(<!doctype html><html><head><meta charset="utf-8"><title>page</title></head>
<body style="margin:0;background:#f4f7fb;font:20px sans-serif">
<div style="margin:40px;padding:30px;background:#2f6fd0;color:#fff;width:600px">本地页面 Local page</div>
<script>requestAnimationFrame(function () { setTimeout(function () { fetch('/painted'); }, 200); });</script>
</body></html>)";

// Pages that try to trap or abuse the window. Each paints, tells the server, then starts.
std::string HostilePage(const std::string& name) {
    std::string body;
    if (name == "dialogs")  // dialog after dialog, for ever
        body = "<script>function trap() { for (;;) { alert('trapped'); confirm('still?'); } }"
               "setTimeout(trap, 500);</script>";
    else if (name == "popups")  // a storm at load, and three windows and a mail per press of a button
        body = R"HTML(<button id="web" style="position:absolute;left:100px;top:100px;width:300px;height:100px"
 onclick="window.open('/opened/1'); window.open('/opened/2'); window.open('/opened/3')">web</button>
<button id="mail" style="position:absolute;left:100px;top:250px;width:300px;height:100px"
 onclick="window.open('mailto:admin@example.com?attach=/etc/shadow'); window.open('/opened/4')">mail</button>
<a href="mailto:help@example.com?attach=/etc/shadow" style="position:absolute;left:100px;top:400px;font-size:40px">help</a>
<script>setTimeout(function () { for (var i = 0; i < 200; ++i) window.open('/storm/' + i); }, 300);</script>)HTML";
    // The sizes are told one request after another: two at once could reach the server in either order.
    else if (name == "tools")  // a download link, two fields, and the page's size told on every change
        body = R"HTML(<a id="file" href="/report.csv" style="position:absolute;left:100px;top:100px;font-size:40px">report</a>
<input id="one" style="position:absolute;left:100px;top:200px;width:300px;height:40px">
<input id="two" style="position:absolute;left:100px;top:300px;width:300px;height:40px"
 oninput="fetch('/note/two?v=' + encodeURIComponent(this.value))">
<a id="slow" href="/slow" style="position:absolute;left:100px;top:400px;font-size:40px">slow</a>
<p style="position:absolute;left:100px;top:500px">needle</p>
<script>var told = Promise.resolve();
function size() {
  var v = innerWidth + 'x' + innerHeight;
  told = told.catch(function () {}).then(function () { return fetch('/note/size?v=' + v); });
}
addEventListener('resize', size); size();</script>)HTML";
    return "<!doctype html><html><head><meta charset='utf-8'><title>" + name +
           "</title></head><body style='margin:0'>" + body +
           "<script>requestAnimationFrame(function () { setTimeout(function () { fetch('/painted'); }, 200); });"
           "</script></body></html>";
}

class WebpaneDesktop : public e2etest::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        server_.routes().Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kPage, "text/html; charset=utf-8");
        });
        server_.routes().Get("/painted", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("", "text/plain");
        });
        server_.routes().Get(R"(/long/(a*))", [this](const httplib::Request& req, httplib::Response& res) {
            longPath_ = static_cast<int>(req.matches[1].length());
            res.set_content("<html><body>long</body></html>", "text/html");
        });
        server_.routes().Get(R"(/hostile/(\w+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(HostilePage(req.matches[1]), "text/html; charset=utf-8");
        });
        // A login that the console remembers with a cookie, and what a later visit brings.
        server_.routes().Get("/login", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "session=s3cr3t; Max-Age=86400; Path=/; HttpOnly");
            res.set_content(HostilePage("login"), "text/html; charset=utf-8");
        });
        server_.routes().Get("/console", [this](const httplib::Request& req, httplib::Response& res) {
            consoleCookie_ = req.get_header_value("Cookie");
            res.set_content(HostilePage("console"), "text/html; charset=utf-8");
        });
        server_.routes().Get("/report.csv", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Disposition", "attachment; filename=\"report.csv\"");
            res.set_content(std::string(200000, 'x'), "text/csv");
        });
        server_.routes().Get(R"(/note/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(notesLock_);
            notes_.push_back(req.matches[1].str() + (req.has_param("v") ? "=" + req.get_param_value("v") : ""));
            res.set_content("", "text/plain");
        });
        server_.routes().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            res.set_content("<html><body><script>fetch('/note/slow-arrived')</script></body></html>", "text/html");
        });
        ASSERT_TRUE(server_.Start()) << server_.error();
        // A stand-in for the system's opener notes what it is given.
        opened_ = dir_ / "opened.txt";
        ASSERT_EQ(RunProgram({"/bin/mkdir", "-p", dir_ / "bin"}), 0);
        WriteFile(dir_ / "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened_ + "'\n");
        ASSERT_EQ(RunProgram({"/bin/chmod", "+x", dir_ / "bin/xdg-open"}), 0);
        // The program finds Webpane.ini and log/ beside itself.
        program_path_ = dir_ / "webpane";
        ASSERT_EQ(RunProgram({"/bin/cp", e2etest::Program("webpane"), program_path_}), 0);
        mkdir((dir_ / "log").c_str(), 0755);
    }

    void WriteRequest(const std::string& ini) { WriteFile(dir_ / "Webpane.ini", ini); }
    void WriteRegistry(const std::string& text) { WriteFile(dir_ / "registry.reg", text); }
    std::string Log() const { return ReadFile(dir_ / "log/Webpane.log"); }

    void Start() {
        Launch({program_path_}, {"PATCHDESK_REGISTRY=" + (dir_ / "registry.reg"), "QTWEBENGINE_DISABLE_SANDBOX=1",
                                 "PATH=" + (dir_ / "bin") + ":" + std::getenv("PATH"), "HOME=" + dir_.path()});
        window_ = WaitWindow(kTitle);
    }
    // Alt+F4 to the window as it is now: the first page's arrival may have given the
    // frame a new X window (so may have the first test's, see there).
    bool PressAltF4() {
        window_ = WaitWindow(kTitle);
        return window_ != 0 && desktop_->Key(window_, "alt+F4");
    }
    static constexpr char kTitle[] = "岚柯安全终端";
    int Requests(const std::string& path) const {
        int n = 0;
        for (const auto& p : server_.RequestedPaths()) n += p == path;
        return n;
    }
    bool Minimized() const {
        return RunTool({"xprop", "-id", std::to_string(window_), "WM_STATE"}, desktop_->Env()).output.find("Iconic") !=
               std::string::npos;
    }
    // The window's picture cut from the screen: grabbing the window itself stalls the
    // X server with the web view's GL child windows.
    void ExpectLooksLike(const std::string& reference) {
        auto g = desktop_->GetGeometry(window_);
        ASSERT_TRUE(g);
        const std::string shots = e2etest::BinaryDir() + "/tests/e2e-shots/";
        RunProgram({"/bin/mkdir", "-p", shots});
        const std::string shot = shots + "webpane-" + reference;
        const std::string crop = std::to_string(g->width) + "x" + std::to_string(g->height) + "+" +
                                 std::to_string(g->x) + "+" + std::to_string(g->y);
        ASSERT_EQ(RunTool({"import", "-window", "root", "-crop", crop, "+repage", "png:" + shot}, desktop_->Env()).status,
                  0);
        EXPECT_TRUE(MatchesReference(shot, e2etest::SourceDir() + "/tests/e2e/reference/" + reference));
    }
    void ExpectExitZero() {
        EXPECT_EQ(program_->Wait(std::chrono::seconds(15)), 0) << ReadFile(output_);
    }

    // Shows a hostile page and waits until it has painted.
    void StartOn(const std::string& page) {
        WriteRequest("[URLInfo]\r\nClientRequest=" + server_.Url("/hostile/" + page) + "\r\n");
        const int painted = Requests("/painted");
        Start();
        ASSERT_NE(window_, 0u);
        ASSERT_TRUE(WaitUntil([&] { return Requests("/painted") > painted; }, std::chrono::seconds(30)))
            << ReadFile(output_);
        window_ = WaitWindow(kTitle);
        ASSERT_NE(window_, 0u);
    }
    std::string Opened() const { return ReadFile(opened_); }
    // A dialog of the page: its title is the page's origin.
    std::optional<Desktop::WindowId> PageDialog(std::chrono::milliseconds timeout) {
        const std::string origin = server_.Url("");  // no path: the origin itself
        return desktop_->WaitForWindow(program_->pid(),
                                       "^" + std::regex_replace(origin, std::regex(R"([.:/])"), R"(\$&)") + "$", timeout);
    }

    std::vector<std::string> Notes() {
        std::lock_guard<std::mutex> lock(notesLock_);
        return notes_;
    }
    bool Noted(const std::string& note) {
        return WaitUntil([&] {
            auto n = Notes();
            return std::find(n.begin(), n.end(), note) != n.end();
        });
    }

    testservers::TestHttpServer server_;
    std::string consoleCookie_;
    std::mutex notesLock_;
    std::vector<std::string> notes_;
    std::string opened_;
    std::string program_path_;
    Desktop::WindowId window_ = 0;
    std::atomic<int> longPath_{-1};
};

TEST_F(WebpaneDesktop, ShowsTheRequestedPageKeepsItOverMinimiseAndEndsByTheCloseButton) {
    WriteRequest("[URLInfo]\r\nClientRequest=" + server_.Url("/page") + "\r\n");
    WriteRegistry(std::string(kEmulationKey) + "\r\n\"other.exe\"=dword:00001f40\r\n");
    Start();
    ASSERT_NE(window_, 0u);
    ASSERT_TRUE(WaitUntil([&] { return Requests("/painted") == 1; }, std::chrono::seconds(30))) << ReadFile(output_);
    window_ = WaitWindow(kTitle);  // the page's arrival may have given the frame a new X window
    ASSERT_NE(window_, 0u);
    EXPECT_EQ(Requests("/page"), 1);
    EXPECT_TRUE(std::regex_search(Log(), std::regex(R"(^\d+-\d+-\d+ \d\d:\d\d:\d\d \d{3}  \[WebpaneDlg::Show\]Url: )" +
                                                    std::regex_replace(server_.Url("/page"), std::regex(R"([.:/])"),
                                                                       R"(\$&)") +
                                                    "\r\n")))
        << Log();
    EXPECT_NE(ReadFile(dir_ / "registry.reg").find("\"webpane\"=dword:0000270f"), std::string::npos)
        << ReadFile(dir_ / "registry.reg");
    ExpectLooksLike("webpane_page.png");

    ASSERT_TRUE(desktop_->Click(window_, kMinimizeX, kButtonY));
    ASSERT_TRUE(WaitUntil([&] { return Minimized(); })) << "the window did not minimise";
    ASSERT_TRUE(desktop_->Activate(window_));
    ASSERT_TRUE(WaitUntil([&] { return !Minimized(); }));
    ASSERT_TRUE(WaitUntil([&] {
        return RunTool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program_->pid())},
                       desktop_->Env())
                   .output.find(std::to_string(window_)) != std::string::npos;
    }));
    // The page is the same page: not loaded again, and it looks the same.
    EXPECT_EQ(Requests("/page"), 1);
    WaitUntil([] { return false; }, std::chrono::milliseconds(300));  // the first frame after mapping
    ExpectLooksLike("webpane_page.png");

    ASSERT_TRUE(desktop_->Click(window_, kCloseX, kButtonY));
    ExpectExitZero();
}

TEST_F(WebpaneDesktop, KeyUnderAnotherSectionShowsBlankAndAltF4Ends) {
    WriteRequest("[Other]\r\nClientRequest=" + server_.Url("/page") + "\r\n");
    const std::string registry = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra\\Hubcon]\r\n\"Path\"=\"/opt/hubcon\"\r\n";
    WriteRegistry(registry);
    Start();
    ASSERT_NE(window_, 0u);
    ASSERT_TRUE(WaitForText(dir_ / "log/Webpane.log", "[WebpaneDlg::Show]Url: about:blank\r\n")) << Log();
    ASSERT_TRUE(PressAltF4());
    ExpectExitZero();
    EXPECT_EQ(Requests("/page"), 0);
    // Without the emulation key nothing is created.
    EXPECT_EQ(ReadFile(dir_ / "registry.reg"), registry);
}

TEST_F(WebpaneDesktop, AddressLongerThan2047CharactersIsCut) {
    const std::string base = server_.Url("/long/");
    WriteRequest("[URLInfo]\r\nClientRequest=" + base + std::string(3000, 'a') + "\r\n");
    Start();
    ASSERT_NE(window_, 0u);
    ASSERT_TRUE(WaitUntil([&] { return longPath_ >= 0; }, std::chrono::seconds(30))) << ReadFile(output_);
    EXPECT_EQ(static_cast<size_t>(longPath_) + base.size(), 2047u);
    ASSERT_TRUE(PressAltF4());
    ExpectExitZero();
}

}  // namespace

TEST_F(WebpaneDesktop, APageThatOpensDialogForeverCannotKeepTheWindowOpen) {
    StartOn("dialogs");
    // The dialog names the page's origin; the window's close button still works.
    ASSERT_TRUE(PageDialog(std::chrono::seconds(15))) << ReadFile(output_);
    ASSERT_TRUE(desktop_->Click(window_, kCloseX, kButtonY));
    ExpectExitZero();
}

TEST_F(WebpaneDesktop, AfterThreeDialogsInARowThePageGetsNoMoreAndAltF4Ends) {
    StartOn("dialogs");
    for (int i = 0; i < 3; ++i) {
        auto dialog = PageDialog(std::chrono::seconds(15));
        ASSERT_TRUE(dialog) << "dialog " << i << ReadFile(output_);
        ASSERT_TRUE(desktop_->Key(*dialog, "Return"));
        ASSERT_TRUE(desktop_->WaitWindowGone(*dialog));
    }
    EXPECT_FALSE(PageDialog(std::chrono::seconds(3))) << "a fourth dialog";
    EXPECT_TRUE(WaitForText(dir_ / "log/Webpane.log", "Further dialogs of the page suppressed")) << Log();
    ASSERT_TRUE(PressAltF4());
    ExpectExitZero();
}

TEST_F(WebpaneDesktop, OnlyAPressOpensAWindowOnePerPressAndMailGoesWithoutItsQuery) {
    StartOn("popups");
    // The storm's last request has been dropped, and none before it opened anything.
    EXPECT_TRUE(WaitUntil([&] {
        return Log().find("New window without a user action dropped: " + server_.Url("/storm/199")) != std::string::npos;
    }, std::chrono::seconds(30))) << Log();
    EXPECT_EQ(Opened(), "");

    ASSERT_TRUE(desktop_->Click(window_, 250, 60 + 150));
    ASSERT_TRUE(WaitUntil([&] { return !Opened().empty(); })) << Log();
    ASSERT_TRUE(desktop_->Click(window_, 250, 60 + 300));
    ASSERT_TRUE(WaitUntil([&] { return Opened().find("mailto") != std::string::npos; })) << Log();
    WaitUntil([] { return false; }, std::chrono::seconds(1));
    EXPECT_EQ(Opened(), server_.Url("/opened/1") + "\nmailto:admin@example.com\n");
    // A mail link in the page goes the same way.
    ASSERT_TRUE(desktop_->Click(window_, 150, 60 + 425));
    ASSERT_TRUE(WaitUntil([&] { return Opened().find("help@") != std::string::npos; })) << Log();
    EXPECT_EQ(Opened(), server_.Url("/opened/1") + "\nmailto:admin@example.com\nmailto:help@example.com\n");
    ASSERT_TRUE(PressAltF4());
    ExpectExitZero();
}

TEST_F(WebpaneDesktop, ALoginCookieSurvivesARestartInTheUsersOwnProfile) {
    StartOn("../login");
    ASSERT_TRUE(PressAltF4());
    ExpectExitZero();
    struct stat st {};
    const std::string own = dir_ / ("profile/" + std::to_string(geteuid()));
    ASSERT_EQ(lstat(own.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    StartOn("../console");
    EXPECT_EQ(consoleCookie_, "session=s3cr3t");
    ASSERT_TRUE(PressAltF4());
    ExpectExitZero();
}

TEST_F(WebpaneDesktop, ALinkToAFileAsksWhereToSaveAndTheFileArrives) {
    ASSERT_EQ(RunProgram({"/bin/mkdir", "-p", dir_ / "Downloads"}), 0);
    StartOn("tools");
    ASSERT_TRUE(desktop_->Click(window_, 150, 60 + 125));
    // The question starts in the download folder with the file's name: Enter saves there.
    auto dialog = desktop_->WaitForWindow(program_->pid(), "保存文件");
    ASSERT_TRUE(dialog) << Log();
    WaitUntil([] { return false; }, std::chrono::milliseconds(500));
    ASSERT_TRUE(desktop_->Key(*dialog, "Return"));
    ASSERT_TRUE(WaitForText(dir_ / "log/Webpane.log", "Downloaded: " + (dir_ / "Downloads/report.csv"))) << Log();
    EXPECT_EQ(ReadFile(dir_ / "Downloads/report.csv"), std::string(200000, 'x'));
    ASSERT_TRUE(PressAltF4());
    ExpectExitZero();
}

TEST_F(WebpaneDesktop, KeysAndTheContextMenuDoWhatABrowsersDo) {
    StartOn("tools");
    ASSERT_TRUE(desktop_->Click(window_, 600, 60 + 600));  // into the page
    ASSERT_TRUE(WaitUntil([&] { return !Notes().empty() && Notes().back() == "size=1300x805"; }))
        << (Notes().empty() ? "" : Notes().back());
    const std::string fullSize = Notes().back();

    // Ctrl+F opens the search under the page (the page gets smaller), Escape closes it.
    ASSERT_TRUE(desktop_->Key(window_, "ctrl+f"));
    ASSERT_TRUE(WaitUntil([&] { return Notes().back() != fullSize; })) << Notes().back();
    ASSERT_TRUE(RunTool({"xdotool", "type", "--delay", "20", "needle"}, desktop_->Env()).status == 0);
    ASSERT_TRUE(desktop_->Key(window_, "Escape"));
    ASSERT_TRUE(WaitUntil([&] { return Notes().back() == fullSize; })) << Notes().back();

    // Ctrl+plus zooms (the page's CSS size shrinks), Ctrl+0 goes back.
    ASSERT_TRUE(desktop_->Key(window_, "ctrl+plus"));
    ASSERT_TRUE(WaitUntil([&] { return Notes().back() != fullSize; })) << Notes().back();
    ASSERT_TRUE(desktop_->Key(window_, "ctrl+0"));
    ASSERT_TRUE(WaitUntil([&] { return Notes().back() == fullSize; })) << Notes().back();

    // Cut from one field by the context menu, paste into the other.
    ASSERT_TRUE(TypeAt(window_, 250, 60 + 220, "moved"));
    ASSERT_TRUE(desktop_->Key(window_, "ctrl+a"));
    ASSERT_TRUE(desktop_->Click(window_, 250, 60 + 220, 3));
    WaitUntil([] { return false; }, std::chrono::milliseconds(500));
    ASSERT_TRUE(RunTool({"xdotool", "key", "Down", "Return"}, desktop_->Env()).status == 0);  // 剪切
    ASSERT_TRUE(desktop_->Click(window_, 250, 60 + 320, 3));
    WaitUntil([] { return false; }, std::chrono::milliseconds(500));
    ASSERT_TRUE(RunTool({"xdotool", "key", "Down", "Down", "Down", "Return"}, desktop_->Env()).status == 0);  // 粘贴
    EXPECT_TRUE(Noted("two=moved"));

    // F5 loads the page again.
    const int before = Requests("/hostile/tools");
    ASSERT_TRUE(desktop_->Key(window_, "F5"));
    ASSERT_TRUE(WaitUntil([&] { return Requests("/hostile/tools") == before + 1; }));
    ASSERT_TRUE(WaitUntil([&] { return Requests("/painted") >= 2; }));

    // Escape stops a page that is still loading: it never arrives.
    ASSERT_TRUE(desktop_->Click(window_, 150, 60 + 425));
    ASSERT_TRUE(WaitUntil([&] { return Requests("/slow") == 1; }));
    ASSERT_TRUE(desktop_->Key(window_, "Escape"));
    WaitUntil([] { return false; }, std::chrono::seconds(4));
    auto notes = Notes();
    EXPECT_EQ(std::find(notes.begin(), notes.end(), "slow-arrived"), notes.end());

    // The zoom of a site is kept for the next start.
    ASSERT_TRUE(desktop_->Key(window_, "ctrl+minus"));
    ASSERT_TRUE(WaitUntil([&] { return Notes().back() != fullSize; })) << Notes().back();
    const std::string zoomed = Notes().back();
    ASSERT_TRUE(PressAltF4());
    ExpectExitZero();
    StartOn("tools");
    EXPECT_TRUE(WaitUntil([&] { return Notes().back() == zoomed; })) << Notes().back() << " not " << zoomed;
    ASSERT_TRUE(PressAltF4());
    ExpectExitZero();
}

TEST_F(WebpaneDesktop, ALinkPlantedForTheProfileIsNotFollowed) {
    ASSERT_EQ(RunProgram({"/bin/mkdir", "-p", dir_ / "profile", dir_ / "elsewhere"}), 0);
    ASSERT_EQ(symlink((dir_ / "elsewhere").c_str(), (dir_ / ("profile/" + std::to_string(geteuid()))).c_str()), 0);
    StartOn("../login");
    ASSERT_TRUE(PressAltF4());
    ExpectExitZero();
    EXPECT_NE(Log().find("[ContainerProfile]No profile folder: nothing is kept after this run"), std::string::npos)
        << Log();
    EXPECT_EQ(RunTool({"/bin/ls", "-A", dir_ / "elsewhere"}).output, "");
}
