// The host window on a real desktop: the program is started, driven with the mouse and
// keyboard at the layout's element coordinates, and watched through its output, its
// window's geometry and screenshots.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "skin-host/test_layer.h"

using namespace testsupport;
using namespace hosttest;

namespace {

// Runs host_demo on a desktop and judges it by its printed lines, exit code, window geometry and
// pictures. Start comes first in a test, since it sets main_, the window that the click helpers
// aim at; a later Start switches them to the new program. To show that something did not happen, a
// test calls Sync: its click on a known text prints a line after everything sent earlier has been
// handled, so a count of 0 then means something.
class HostDesktop : public e2etest::DesktopTest {
protected:
    // Starts host_demo and waits for its main window.
    void Start(std::vector<std::string> args = {}, std::vector<std::string> env = {}) {
        // The program's path goes in front, so callers pass only the options.
        args.insert(args.begin(), e2etest::TestProgram("host_demo"));
        Launch(args, env);
        main_ = WaitWindow("^宿主测试$");
    }
    bool Click(const LayerPoint& p) { return desktop_->Click(main_, p.x, p.y); }
    std::string Out() const { return ReadFile(output_); }
    // The line end is part of the pattern: without it, "id=1" would also match the lines of ids
    // 10, 11, 12 and 13.
    static std::string ClickLine(int id) { return "main notify code=1 id=" + std::to_string(id) + "\n"; }
    // Clicks the text with id 13 and waits for its click: every event before it has been handled.
    void Sync() {
        // Counted before the click, so that the line of an earlier Sync is not taken for this one:
        // a second Sync in the same output starts from 1 and waits for 2.
        const size_t before = Count(Out(), ClickLine(13));
        ASSERT_TRUE(Click(kTipText));
        ASSERT_TRUE(WaitUntil([&] { return Count(Out(), ClickLine(13)) > before; }, std::chrono::seconds(10)))
            << Out();
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        // Resumes one character past each hit, so the loop moves on until find reports npos.
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    Desktop::WindowId main_ = 0;
};

TEST_F(HostDesktop, CaptionTextMovesHeaderButtonClicksBodyTextDoesNeither) {
    Start();
    auto g0 = desktop_->GetGeometry(main_);
    ASSERT_TRUE(g0);
    ASSERT_TRUE(desktop_->MoveTo(main_, kCaptionText.x, kCaptionText.y));
    ASSERT_TRUE(desktop_->ButtonDown());
    // DragTo takes screen coordinates, unlike MoveTo, so the window's origin is added. The target
    // lies 60 right and 40 down of the pressed point, which is how far the window must travel.
    ASSERT_TRUE(desktop_->DragTo(g0->x + kCaptionText.x + 60, g0->y + kCaptionText.y + 40));
    ASSERT_TRUE(desktop_->ButtonUp());
    EXPECT_TRUE(desktop_->WaitGeometry(main_, [&](const Desktop::Geometry& g) {
        return std::abs(g.x - (g0->x + 60)) <= 2 && std::abs(g.y - (g0->y + 40)) <= 2;
    })) << "window did not follow the caption drag";

    // Measured anew after the drag: the two clicks below are held against this position, not
    // against g0.
    auto g1 = desktop_->GetGeometry(main_);
    ASSERT_TRUE(Click(kHeaderButton));
    ASSERT_TRUE(WaitForText(output_, ClickLine(10))) << Out();
    ASSERT_TRUE(Click(kBodyText));
    Sync();
    auto g2 = desktop_->GetGeometry(main_);
    EXPECT_EQ(g2->x, g1->x);
    EXPECT_EQ(g2->y, g1->y);
    EXPECT_EQ(Count(Out(), ClickLine(0)), 0u) << Out();
    // The count covers the whole output, so the press on the caption earlier in this run must not
    // have printed such a line either.
    EXPECT_EQ(Count(Out(), "main notify code=7 id=0\n"), 1u) << "the body text is pressed, not clicked";
}

TEST_F(HostDesktop, ReleaseOutsideGivesNoClickAndLeavesNoPushedLook) {
    Start();
    auto g = desktop_->GetGeometry(main_);
    ASSERT_TRUE(desktop_->MoveTo(main_, kOpenButton.x, kOpenButton.y));
    ASSERT_TRUE(desktop_->ButtonDown());
    // 80 and 60 pixels past the bottom right corner, so the button comes up outside the window.
    ASSERT_TRUE(desktop_->DragTo(g->x + g->width + 80, g->y + g->height + 60));
    ASSERT_TRUE(desktop_->ButtonUp());
    Sync();
    EXPECT_EQ(Count(Out(), ClickLine(11)), 0u) << Out();
    EXPECT_EQ(Count(Out(), "nested returned"), 0u);
    // The window as reviewed: no button pushed or lit.
    ASSERT_TRUE(desktop_->MoveTo(main_, kEmptyBody.x, kEmptyBody.y));
    ExpectLooksLike(main_, "host_main.png");
}

TEST_F(HostDesktop, LinkOpensWithTheSystemHandlerAndSendsNoClick) {
    TempDir bin;
    const std::string opened = bin / "opened.txt";
    // Found in place of the real xdg-open, this script only appends its arguments to a file, where
    // the address can be read back.
    WriteFile(bin / "xdg-open", "#!/bin/sh\necho \"$@\" >> " + opened + "\n");
    ASSERT_EQ(chmod((bin / "xdg-open").c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    // The script's folder stands first in PATH and so wins the lookup; the rest is kept for other
    // programs, with a plain default when PATH is unset.
    Start({}, {"PATH=" + bin.path() + ":" + (path ? path : "/usr/bin:/bin")});
    ASSERT_TRUE(Click(kLinkButton));
    EXPECT_TRUE(WaitForText(opened, "https://example.com/help?a=1\n")) << Out();
    Sync();
    EXPECT_EQ(Count(Out(), ClickLine(12)), 0u) << Out();
}

TEST_F(HostDesktop, EnterAndEscapeClickOkAndCancelUnlessCtrlIsHeld) {
    Start();
    // The Ctrl combinations go first, while the dialog is still open: plain Escape or Enter ends
    // the program.
    ASSERT_TRUE(desktop_->Key(main_, "ctrl+Return"));
    ASSERT_TRUE(desktop_->Key(main_, "ctrl+Escape"));
    Sync();
    EXPECT_EQ(Count(Out(), ClickLine(1)) + Count(Out(), ClickLine(2)), 0u) << Out();
    ASSERT_TRUE(desktop_->Key(main_, "Escape"));
    // The exit code is the main dialog's result, so 2 means Cancel and, further down, 1 means OK.
    EXPECT_EQ(program_->Wait(std::chrono::seconds(10)), 2) << Out();
    EXPECT_EQ(Count(Out(), ClickLine(2)), 1u);

    Start();
    ASSERT_TRUE(desktop_->Key(main_, "Return"));
    EXPECT_EQ(program_->Wait(std::chrono::seconds(10)), 1) << Out();
    EXPECT_EQ(Count(Out(), ClickLine(1)), 1u);
}

TEST_F(HostDesktop, AltF4IsACancelClick) {
    Start();
    ASSERT_TRUE(desktop_->Key(main_, "alt+F4"));
    EXPECT_EQ(program_->Wait(std::chrono::seconds(10)), 2) << Out();
    EXPECT_EQ(Count(Out(), ClickLine(2)), 1u) << Out();
    EXPECT_TRUE(desktop_->WaitWindowGone(main_));
}

TEST_F(HostDesktop, NestedDialogFromAClickReturnsAndTheOpenerWorksOn) {
    Start();
    ASSERT_TRUE(Click(kOpenButton));
    auto inner = WaitWindow("^内层测试$");
    // The opener is disabled while the inner dialog runs: its clicks go nowhere.
    ASSERT_TRUE(Click(kTipText));
    ASSERT_TRUE(desktop_->Key(inner, "Return"));
    ASSERT_TRUE(WaitForText(output_, "nested returned 1\n")) << Out();
    EXPECT_TRUE(desktop_->WaitWindowGone(inner));
    // No Sync may come before this count, because Sync itself clicks the text with id 13 and would
    // add a line.
    EXPECT_EQ(Count(Out(), ClickLine(13)), 0u) << Out();
    EXPECT_EQ(Count(Out(), ClickLine(11)), 1u) << Out();

    // The button that opened it is released (as reviewed), and opens it again.
    ASSERT_TRUE(desktop_->MoveTo(main_, kEmptyBody.x, kEmptyBody.y));
    ExpectLooksLike(main_, "host_main.png");
    ASSERT_TRUE(Click(kOpenButton));
    inner = WaitWindow("^内层测试$");
    // The point belongs to the inner window, so the Click helper, which aims at main_, cannot be
    // used.
    ASSERT_TRUE(desktop_->Click(inner, 175, 95));  // its Cancel button
    ASSERT_TRUE(WaitForText(output_, "nested returned 2\n")) << Out();
    ASSERT_TRUE(Click(kOkButton));
    EXPECT_EQ(program_->Wait(std::chrono::seconds(10)), 1) << Out();
}

TEST_F(HostDesktop, HeaderDoubleClickMaximisesToTheWorkAreaOnlyWithResize) {
    Start({"--resizable"});
    ASSERT_TRUE(desktop_->DoubleClick(main_, kCaptionText.x, kCaptionText.y));
    EXPECT_TRUE(desktop_->WaitGeometry(main_, [](const Desktop::Geometry& g) {
        return g.x == 0 && g.y == 0 && g.width == 1280 && g.height == 800;
    })) << "not maximised to the work area";
    ASSERT_TRUE(desktop_->DoubleClick(main_, kCaptionText.x, kCaptionText.y));
    EXPECT_TRUE(desktop_->WaitGeometry(main_, [](const Desktop::Geometry& g) {
        return g.width == 400 && g.height == 300;
    })) << "not restored";

    Start();
    ASSERT_TRUE(desktop_->DoubleClick(main_, kCaptionText.x, kCaptionText.y));
    // Nothing is expected to change here, so waiting for 400 x 300 would succeed at once; Sync
    // makes sure the double click was handled first.
    Sync();
    auto g = desktop_->GetGeometry(main_);
    EXPECT_EQ(g->width, 400);
    EXPECT_EQ(g->height, 300);
}

}  // namespace

namespace {

// The shadow: a translucent window 4 pixels larger on every side, behind the frame — only
// while a compositor runs and the skin "dlg_shadow" exists.
TEST_F(HostDesktop, ShadowOnlyWithACompositorAndItsSkin) {
    TempDir res;
    WriteFile(res / "60000.xml", R"(<skins><png name="dlg_shadow" src="500"/></skins>)");
    // The png32: prefix keeps the alpha channel in the file, which the translucent black needs.
    ASSERT_EQ(RunTool({"convert", "-size", "10x10", "xc:rgba(0,0,0,0.4)", "png32:" + res / "500.png"}).status, 0);
    auto compositor = [&] {
        // A separate short run that prints its answer and returns before any dialog is made, so
        // program_ is not touched.
        return RunTool({e2etest::TestProgram("host_demo"), "--compositor"}, desktop_->Env()).output;
    };
    auto windowsOf = [&](pid_t pid) {
        ToolResult r = RunTool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, desktop_->Env());
        std::vector<Desktop::WindowId> ids;
        std::istringstream in(r.output);
        // Keeps only lines that begin with a digit, as std::stoul throws on other text.
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) ids.push_back(std::stoul(line));
        return ids;
    };
    // The first half of the test needs a desktop without a compositor, so this is checked before
    // anything starts.
    ASSERT_NE(compositor().find("compositor no"), std::string::npos);

    // Without a compositor there is no shadow window, skin or not.
    Start({"--resources", res.path()});
    Sync();
    EXPECT_EQ(windowsOf(program_->pid()).size(), 1u);

    Child xcompmgr({FindTool("xcompmgr")}, dir_ / "xcompmgr.log", desktop_->Env());
    // A started process is not yet a running compositor; host_demo is launched only once a probe
    // reports "yes".
    ASSERT_TRUE(WaitUntil([&] { return compositor().find("compositor yes") != std::string::npos; }));
    Start({"--resources", res.path()});
    std::vector<Desktop::WindowId> windows;
    // The assignment inside the condition leaves the last list in windows for the lines below.
    ASSERT_TRUE(WaitUntil([&] { return (windows = windowsOf(program_->pid())).size() == 2; })) << windows.size();
    auto frame = desktop_->GetGeometry(main_);
    // The order of the search results is not relied on: the shadow is whichever of the two is not
    // main_.
    const Desktop::WindowId shadowId = windows[0] == main_ ? windows[1] : windows[0];
    EXPECT_TRUE(desktop_->WaitGeometry(shadowId, [&](const Desktop::Geometry& g) {
        // For example, a 400 x 300 frame at (100, 50) needs a shadow of 408 x 308 at (96, 46).
        return g.x == frame->x - 4 && g.y == frame->y - 4 && g.width == frame->width + 8 &&
               g.height == frame->height + 8;
    }));
    // The shadow lets clicks through to the window below.
    Sync();

    // No skin, no shadow.
    Start();
    // The compositor still runs here, so only the absent skin can account for the single window.
    Sync();
    EXPECT_EQ(windowsOf(program_->pid()).size(), 1u);
    program_.reset();
    xcompmgr.Signal(SIGTERM);
    xcompmgr.Wait(std::chrono::seconds(5));
}

}  // namespace

namespace {

TEST_F(HostDesktop, WindowManagerKeepsTheMinimumAndTheDesignedSize) {
    Start({"--resizable"});
    // Both numbers lie below the minimum of 300 x 200 checked afterwards.
    ASSERT_EQ(RunTool({"xdotool", "windowsize", std::to_string(main_), "120", "90"}, desktop_->Env()).status, 0);
    Sync();
    auto g = desktop_->GetGeometry(main_);
    EXPECT_GE(g->width, 300);
    EXPECT_GE(g->height, 200);
    // Resizable: it may grow.
    ASSERT_EQ(RunTool({"xdotool", "windowsize", std::to_string(main_), "640", "480"}, desktop_->Env()).status, 0);
    EXPECT_TRUE(desktop_->WaitGeometry(main_, [](const Desktop::Geometry& g) { return g.width == 640 && g.height == 480; }));

    // Without "resize" it keeps its designed size at most.
    Start();
    ASSERT_EQ(RunTool({"xdotool", "windowsize", std::to_string(main_), "640", "480"}, desktop_->Env()).status, 0);
    Sync();
    g = desktop_->GetGeometry(main_);
    EXPECT_EQ(g->width, 400);
    EXPECT_EQ(g->height, 300);
}

TEST_F(HostDesktop, TipShowsOverTheElementThatHasOne) {
    Start();
    auto visible = [&] {
        ToolResult r = RunTool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program_->pid())},
                               desktop_->Env());
        // The search prints one window id per line, so the line ends count the windows: 1 for the
        // frame alone, 2 with the tip.
        return std::count(r.output.begin(), r.output.end(), '\n');
    };
    ASSERT_TRUE(desktop_->MoveTo(main_, kTipText.x, kTipText.y));
    // A second, small move, so that the pointer also moves within the text and does not merely
    // arrive on it.
    ASSERT_TRUE(desktop_->MoveTo(main_, kTipText.x + 3, kTipText.y));
    EXPECT_TRUE(WaitUntil([&] { return visible() == 2; }, std::chrono::seconds(5))) << "no tip window";
    // Over an element without a tip it goes away.
    ASSERT_TRUE(desktop_->MoveTo(main_, kOpenButton.x, kOpenButton.y));
    EXPECT_TRUE(WaitUntil([&] { return visible() == 1; }, std::chrono::seconds(5)));
}

}  // namespace
