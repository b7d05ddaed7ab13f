// The filter and settings dialogs on a real desktop: dialogs_demo runs each as the main
// window does, the tests click and type at the layouts' coordinates, and read what the
// dialog hands back (and what it shows after every click) from the program's output.
#include <unistd.h>

#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "dialog_points.h"
#include "e2e_fixture.h"

using namespace testsupport;
using namespace e2etest;

namespace {

// Drives dialogs_demo with real mouse and keyboard input and judges it by the lines it writes to
// its output file. A test starts the program with StartFilter or StartSettings, which set the
// window that the other helpers click in. ClickAndWait keeps test and program in step: it returns
// only when the program has reported one more click of the expected element. Finished waits for
// the program to exit and then picks the last matching line, so it belongs after the click that
// closes the dialog. Each launch writes a new output file, while the INI file stays in the test's
// directory and survives a second start.
class DialogsDesktop : public e2etest::DesktopTest {
protected:
    // Puts the program and its mode in front of the given options. An ASSERT in a helper only
    // leaves the helper, so callers wrap this in ASSERT_NO_FATAL_FAILURE to stop the test when no
    // window came.
    void StartFilter(std::vector<std::string> args = {}) {
        args.insert(args.begin(), {e2etest::TestProgram("dialogs_demo"), "filter"});
        Launch(args);
        win_ = WaitWindow("^补丁筛选$");
        ASSERT_NE(win_, 0u);
    }
    void StartSettings() {
        // The configuration directory is redirected into the test's own directory, so the run
        // neither reads nor changes the user's settings.
        Launch({e2etest::TestProgram("dialogs_demo"), "settings", Ini()},
               {"XDG_CONFIG_HOME=" + (dir_ / "config")});
        win_ = WaitWindow("工具-设置$");
        // The settings dialog has a different layout, so the default neutral point is replaced
        // before the first ClickAndWait uses it.
        neutral_ = {20, 300};
        ASSERT_NE(win_, 0u);
        // The window can be visible before its first state has been printed, and the tests read
        // the "init" line straight away.
        ASSERT_TRUE(WaitForText(output_, "init ")) << Out();
    }
    std::string Ini() const { return dir_ / "setting.ini"; }
    std::string Out() const { return ReadFile(output_); }

    // Clicks and waits until the dialog has handled the click `id`; answers the line it printed.
    // A press elsewhere comes first, so that two clicks at one place never count as a double click.
    std::string ClickAndWait(Pt p, int id) {
        // The trailing space keeps ids apart: "click 1 " does not match "click 1704 ".
        const std::string mark = "click " + std::to_string(id) + " ";
        // Counted before the press. The same element may have been clicked earlier, so the mere
        // presence of its line would prove nothing; one more than before does.
        const size_t seen = Count(mark);
        EXPECT_TRUE(NeutralClick());
        EXPECT_TRUE(desktop_->Click(win_, p.x, p.y));
        EXPECT_TRUE(WaitUntil([&] { return Count(mark) > seen; })) << "no click " << id << ":\n" << Out();
        const std::string out = Out();
        const size_t at = out.rfind(mark);
        return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
    }
    size_t Count(const std::string& what) const {
        const std::string text = Out();
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    // A press on empty ground between two presses at one place: they are no double click.
    bool NeutralClick() { return desktop_->Click(win_, neutral_.x, neutral_.y); }
    bool Type(Pt into, const std::string& text) { return TypeAt(win_, into.x, into.y, text); }
    // The program's visible windows (the dialog, and the combo box's list while it is open).
    size_t VisibleWindows() {
        // The empty name pattern matches every title, and xdotool prints one window id per line,
        // so counting line ends counts windows.
        const std::string ids = RunTool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program_->pid()),
                                         "--name", ""},
                                        desktop_->Env())
                                    .output;
        size_t n = 0;
        for (char c : ids) n += c == '\n';
        return n;
    }
    // Clicks the proxy kind and waits for its list.
    void OpenList() {
        // The list is a window of its own, so its opening shows as a rise in the count taken
        // before the click.
        const size_t before = VisibleWindows();
        ASSERT_TRUE(desktop_->Click(win_, kCombo.x, kCombo.y));
        ASSERT_TRUE(WaitUntil([&] { return VisibleWindows() > before; })) << "the list did not open";
    }
    // The program's last line starting with `prefix`, after it has ended.
    std::string Finished(const std::string& prefix) {
        // May be called several times in one test, once for each line wanted. The prefix is
        // searched anywhere in the output, not just at line starts, and the last hit wins.
        EXPECT_EQ(program_->Wait(), 0) << Out();
        const std::string out = Out();
        const size_t at = out.rfind(prefix);
        return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
    }

    Desktop::WindowId win_ = 0;
    Pt neutral_{20, 215};  // empty ground of the dialog
};

// Gives the local date with padded month and day, such as 2024-05-01, the form in which the
// dialog's dates are expected.
std::string Today() {
    char text[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
    return text;
}

TEST_F(DialogsDesktop, FilterOpensWithAnOpenDateRangeAndOkKeepsItOpen) {
    ASSERT_NO_FATAL_FAILURE(StartFilter());
    // Over the main window, 100 pixels right and 111 down, in the layout's size.
    auto main = desktop_->WaitForWindow(program_->pid(), "^main window$");
    ASSERT_TRUE(main);
    auto outer = desktop_->GetGeometry(*main);
    ASSERT_TRUE(outer);
    // Waits for the geometry instead of reading it once, since a window manager may still place
    // the window after it has appeared.
    EXPECT_TRUE(desktop_->WaitGeometry(win_, [&](const Desktop::Geometry& g) {
        return g.x == outer->x + 100 && g.y == outer->y + 111 && g.width == 480 && g.height == 230;
    })) << "dialog at " << desktop_->GetGeometry(win_)->x << "," << desktop_->GetGeometry(win_)->y << " over "
        << outer->x << "," << outer->y;
    ExpectSettledLooksLike(win_, "filter_default.png");
    EXPECT_EQ(ClickAndWait(kFilterOk, 3453), "click 3453 dateAll=1 osAll=1");
    EXPECT_EQ(Finished("criteria"), "criteria scope=4 os=0x7fff from= to= flags=3 keyword=0:");
    // Requested patches of every system, Office included, latest publication text first.
    EXPECT_EQ(Finished("view"), "view KB100,KB200,KB300,KB500");
}

TEST_F(DialogsDesktop, FilterDateChoiceUnticksAllAndShowsDates) {
    ASSERT_NO_FATAL_FAILURE(StartFilter());
    ASSERT_TRUE(desktop_->Click(win_, kDateFrom.x, kDateFrom.y));
    // Only the start date gets a key, yet both ends are expected to become today and the "all"
    // tick to go.
    ASSERT_TRUE(desktop_->Key(win_, "Up"));
    EXPECT_EQ(ClickAndWait(kFilterOk, 3453), "click 3453 dateAll=0 osAll=1");
    EXPECT_EQ(Finished("criteria"),
              "criteria scope=4 os=0x7fff from=" + Today() + " to=" + Today() + " flags=3 keyword=0:");
}

TEST_F(DialogsDesktop, FilterStartAfterEndWarnsAndStaysOpenCancelKeepsTheCriteria) {
    ASSERT_NO_FATAL_FAILURE(StartFilter({"--from", "2024-05-01", "--to", "2024-04-30"}));
    for (int round = 0; round < 2; ++round) {  // the choices stay as they were
        ASSERT_TRUE(NeutralClick());
        // A bare click, because the thing to wait for here is the warning window and not a "click"
        // line.
        ASSERT_TRUE(desktop_->Click(win_, kFilterOk.x, kFilterOk.y));
        auto box = desktop_->WaitForWindow(program_->pid(), "^警告$");
        ASSERT_TRUE(box) << Out();
        ExpectSettledLooksLike(*box, "filter_warning.png");
        ASSERT_TRUE(desktop_->Key(*box, "Return"));
        ASSERT_TRUE(desktop_->WaitWindowGone(*box));
    }
    // The "filter" line is printed only after the dialog has returned, so a count of zero proves
    // that it is still open after two refusals.
    EXPECT_EQ(Count("filter "), 0u) << Out();
    ClickAndWait(kFilterCancel, 3454);
    EXPECT_EQ(Finished("filter"), "filter 2");
    EXPECT_EQ(Finished("criteria"), "criteria scope=4 os=0x7fff from=2024-05-01 to=2024-04-30 flags=3 keyword=0:");
}

TEST_F(DialogsDesktop, FilterEqualDatesAreAcceptedAndNarrowTheList) {
    ASSERT_NO_FATAL_FAILURE(StartFilter({"--from", "2024-04-30", "--to", "2024-04-30"}));
    EXPECT_EQ(ClickAndWait(kFilterOk, 3453), "click 3453 dateAll=0 osAll=1");
    EXPECT_EQ(Finished("criteria"), "criteria scope=4 os=0x7fff from=2024-04-30 to=2024-04-30 flags=3 keyword=0:");
    // Both ends of the range are inclusive: KB500, dated exactly 2024-04-30, stays in the view.
    EXPECT_EQ(Finished("view"), "view KB500");
}

TEST_F(DialogsDesktop, FilterSystemBoxesAndAllFollowEachOther) {
    ASSERT_NO_FATAL_FAILURE(StartFilter());
    // The start mask 0x7fff has all fifteen bits set, so the first click on a box takes its system
    // away and "all" with it; the second click restores both.
    EXPECT_EQ(ClickAndWait(OsBox(0), 3421), "click 3421 dateAll=1 osAll=0");
    EXPECT_EQ(ClickAndWait(OsBox(0), 3421), "click 3421 dateAll=1 osAll=1");
    EXPECT_EQ(ClickAndWait(kOsAll, 3420), "click 3420 dateAll=1 osAll=0");
    // Also proves that unticking "all" cleared every box. Had one stayed ticked, its click here
    // would untick it, and "all" could not come back at the fifteenth box, n = 14.
    for (int n = 0; n < 15; ++n)
        EXPECT_EQ(ClickAndWait(OsBox(n), 3421 + n),
                  "click " + std::to_string(3421 + n) + " dateAll=1 osAll=" + (n == 14 ? "1" : "0"));
    ClickAndWait(kOffice, 3441);
    ClickAndWait(kFilterOk, 3453);
    // Office is the bit of value 2 in the flags: unticking it turns 3 into 1 and drops KB300 from
    // the view.
    EXPECT_EQ(Finished("criteria"), "criteria scope=4 os=0x7fff from= to= flags=1 keyword=0:");
    EXPECT_EQ(Finished("view"), "view KB100,KB200,KB500");
}

TEST_F(DialogsDesktop, FilterOfficeAllPatchesAndOneSystem) {
    // Starts with Win7 alone, since 0x10 is bit 4, and without Office. The clicks then add Office,
    // flags 1 to 3, and widen the scope from 4 to 1.
    ASSERT_NO_FATAL_FAILURE(StartFilter({"--flags", "1", "--os", "0x10"}));
    ClickAndWait(kOffice, 3441);
    ClickAndWait(kScopeAll, 3450);
    ClickAndWait(kFilterOk, 3453);
    EXPECT_EQ(Finished("criteria"), "criteria scope=1 os=0x10 from= to= flags=3 keyword=0:");
    // Win7 and Office patches, requested or not.
    EXPECT_EQ(Finished("view"), "view KB100,KB300,KB400");
}

TEST_F(DialogsDesktop, FilterSearchTextStopsAt260AndEnterEscapeCloseNothing) {
    ASSERT_NO_FATAL_FAILURE(StartFilter());
    ASSERT_TRUE(Type(kSearch, std::string(300, 'k')));
    ASSERT_TRUE(desktop_->Key(win_, "Return"));
    ASSERT_TRUE(desktop_->Key(win_, "Escape"));
    // This click is also the reason why the criteria below hold today's date: it unticks the "all"
    // of the dates.
    ClickAndWait(kDateAll, 3412);  // every key before it has been handled
    // Enter and Escape arrive in the dialog as clicks of the elements 1 and 2. Both are reported
    // once, and neither ends the dialog.
    EXPECT_EQ(Count("click 1 "), 1u) << Out();
    EXPECT_EQ(Count("click 2 "), 1u) << Out();
    EXPECT_EQ(Count("filter "), 0u) << Out();
    ClickAndWait(kFilterOk, 3453);
    EXPECT_EQ(Finished("criteria"), "criteria scope=4 os=0x7fff from=" + Today() + " to=" + Today() +
                                        " flags=3 keyword=260:" + std::string(260, 'k'));
}

TEST_F(DialogsDesktop, SettingsFirstStartShowsTheDirectConnectionAndCancelWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartSettings());
    EXPECT_NE(Out().find("init custom=0 auto=1 kind=Http Proxy(Get) kindEnabled=0 1904=(off) 1905=(off) "
                         "1906=(off) 1907=(off)"),
              std::string::npos)
        << Out();
    ExpectSettledLooksLike(win_, "settings_first_start.png");
    ClickAndWait(kSettingsCancel, 1705);
    EXPECT_EQ(Finished("settings"), "settings 2");
    // A missing INI file reads as type 0 with empty fields, the direct connection.
    EXPECT_EQ(Finished("file"), "file type=0 server= port= user= password= auth=0");
    EXPECT_NE(access(Ini().c_str(), F_OK), 0) << "Cancel must not write setting.ini";
}

TEST_F(DialogsDesktop, SettingsSocks5IsSavedRestoredAndAutomaticApplyEmptiesIt) {
    ASSERT_NO_FATAL_FAILURE(StartSettings());
    ClickAndWait(kCustom, 1902);
    OpenList();
    // Picks the second kind. The stored type is the row plus one, so this row is saved as 2 and
    // the first row as 1, while 0 stands for the automatic setting.
    ASSERT_TRUE(desktop_->Click(win_, kComboRow1.x, kComboRow1.y));
    ASSERT_TRUE(Type(kServer, "127.0.0.1"));
    ASSERT_TRUE(Type(kPort, "1080"));
    ASSERT_TRUE(Type(kUser, "bob"));
    ASSERT_TRUE(Type(kPassword, "pw12"));
    // The click on the tab changes nothing and serves to have the current state printed after all
    // the typing.
    EXPECT_EQ(ClickAndWait(kTab, 1102),
              "click 1102 custom=1 auto=0 kind=Socks 5(secure) kindEnabled=1 1904=127.0.0.1 1905=1080 1906=bob "
              "1907=\u25CF\u25CF\u25CF\u25CF")
        << "the password box shows masking characters only";
    ExpectSettledLooksLike(win_, "settings_socks5.png");
    ClickAndWait(kSettingsOk, 1704);
    EXPECT_EQ(Finished("file"), "file type=2 server=127.0.0.1 port=1080 user=bob password=pw12 auth=1");
    const std::string stored = ReadFile(Ini());
    EXPECT_NE(stored.find("ProxyType=2\r\n"), std::string::npos) << stored;
    // The clear text is looked for in the raw file, because the shared reader gives the password
    // back readable, as the "file" line shows.
    EXPECT_EQ(stored.find("pw12"), std::string::npos) << "the password is stored protected";

    // A second run over the same INI file. Its output file is new, so the "init" line found below
    // can only come from this run.
    ASSERT_NO_FATAL_FAILURE(StartSettings());
    EXPECT_NE(Out().find("init custom=1 auto=0 kind=Socks 5(secure) kindEnabled=1 1904=127.0.0.1 1905=1080 "
                         "1906=bob 1907=\u25CF\u25CF\u25CF\u25CF"),
              std::string::npos)
        << Out();
    // Choosing automatic empties and disables the boxes and puts the kind back to the first row,
    // all before anything is saved.
    EXPECT_EQ(ClickAndWait(kAutomatic, 1901),
              "click 1901 custom=0 auto=1 kind=Http Proxy(Get) kindEnabled=0 1904=(off) 1905=(off) 1906=(off) "
              "1907=(off)");
    ClickAndWait(kApply, 1706);
    EXPECT_NE(Out().find("saved type=0 server= port= user= password= auth=0"), std::string::npos) << Out();
    ClickAndWait(kClose, 1000);
    // Closing after Apply still answers 2, so this number does not tell whether settings were
    // saved.
    EXPECT_EQ(Finished("settings"), "settings 2");
}

TEST_F(DialogsDesktop, SettingsCancelAfterTypingLeavesTheFileAndTheListClosesWithoutAChoice) {
    // Written out byte for byte with its line ends, so that the comparison at the end would notice
    // even a rewrite with equal values.
    const std::string before = "[Net]\r\nProxyType=1\r\nServerIP=10.0.0.1\r\nPort=3128\r\nUsername=\r\nPassword=\r\n";
    WriteFile(Ini(), before);
    ASSERT_NO_FATAL_FAILURE(StartSettings());
    // A right click on the open list, or a click beside it, closes it without a choice: a
    // click at the place of a row afterwards picks nothing.
    for (bool right : {true, false}) {
        SCOPED_TRACE(right ? "right click" : "click beside");
        // The count with the list closed is taken anew in each round, and reaching it again is the
        // sign that the list has gone.
        const size_t closed = VisibleWindows();
        OpenList();
        if (right)
            ASSERT_TRUE(desktop_->Click(win_, kComboRow1.x, kComboRow1.y, 3));
        else
            ASSERT_TRUE(desktop_->Click(win_, 60, 200));
        ASSERT_TRUE(WaitUntil([&] { return VisibleWindows() == closed; })) << "the list stays open";
        // With the list gone this press lands on the dialog itself. Had the list only been hidden
        // from view and still taken clicks, the kind would change to the second row.
        ASSERT_TRUE(desktop_->Click(win_, kComboRow1.x, kComboRow1.y));
        EXPECT_NE(ClickAndWait(kTab, 1102).find("kind=Http Proxy(Get)"), std::string::npos);
    }
    ASSERT_TRUE(Type(kServer, "9"));
    // The typed 9 is added to the stored address, giving 10.0.0.19. This shows that the box really
    // was edited before Cancel; the trailing space makes sure that nothing follows.
    EXPECT_NE(ClickAndWait(kTab, 1102).find("1904=10.0.0.19 "), std::string::npos);
    ClickAndWait(kSettingsCancel, 1705);
    EXPECT_EQ(Finished("settings"), "settings 2");
    EXPECT_EQ(ReadFile(Ini()), before);
}

// The download fields follow the proxy's in the keyboard's order; a value out of range is
// refused with a warning, and the dialog keeps what was typed until it is put right.
TEST_F(DialogsDesktop, SettingsDownloadFieldsTakeTheKeyboardAndRefuseValuesOutOfRange) {
    ASSERT_NO_FATAL_FAILURE(StartSettings());
    EXPECT_NE(Out().find("fields 1908=4 1909=0"), std::string::npos) << Out();
    ASSERT_TRUE(desktop_->Click(win_, kMaxTransfers.x, kMaxTransfers.y));
    // Selecting everything makes the typing replace the old 4 instead of adding to it. The text is
    // sent directly, because Type would click into the box first and lose the selection.
    ASSERT_TRUE(desktop_->Key(win_, "ctrl+a"));
    ASSERT_TRUE(RunTool({"xdotool", "type", "--delay", "2", "20"}, desktop_->Env()).status == 0);
    // Tab goes on to the limit.
    ASSERT_TRUE(desktop_->Key(win_, "Tab"));
    ASSERT_TRUE(desktop_->Key(win_, "ctrl+a"));
    ASSERT_TRUE(RunTool({"xdotool", "type", "--delay", "2", "512"}, desktop_->Env()).status == 0);
    EXPECT_NE(ClickAndWait(kTab, 1102), "");
    // The state printed after the click on the tab shows that 20 is accepted while typing; the
    // range is checked only on OK.
    EXPECT_NE(Out().rfind("fields 1908=20 1909=512"), std::string::npos) << Out();

    ASSERT_TRUE(desktop_->Click(win_, kSettingsOk.x, kSettingsOk.y));
    auto warning = desktop_->WaitForWindow(program_->pid(), "^警告$");
    ASSERT_TRUE(warning) << Out();
    ExpectSettledLooksLike(*warning, "settings_transfers_warning.png");  // "同时下载数应为1到16之间的整数。"
    ASSERT_TRUE(desktop_->Key(*warning, "Return"));
    ASSERT_TRUE(desktop_->WaitWindowGone(*warning));
    // A wait of zero milliseconds answers -1 while the program is still running.
    EXPECT_EQ(program_->Wait(std::chrono::milliseconds(0)), -1) << "the dialog closed";
    EXPECT_NE(access(Ini().c_str(), F_OK), 0) << "nothing is saved while a value is out of range";

    ASSERT_TRUE(desktop_->Click(win_, kMaxTransfers.x, kMaxTransfers.y));
    ASSERT_TRUE(desktop_->Key(win_, "ctrl+a"));
    // Only the refused value is replaced, 20 by 8. The limit of 512 typed earlier must still be
    // there and be saved with it.
    ASSERT_TRUE(RunTool({"xdotool", "type", "--delay", "2", "8"}, desktop_->Env()).status == 0);
    ClickAndWait(kSettingsOk, 1704);
    // OK answers 2 just as Cancel does, so the proof of saving is in the file's contents checked
    // below.
    EXPECT_EQ(Finished("settings"), "settings 2");
    EXPECT_NE(Out().rfind("net file transfers=8 rate=512"), std::string::npos) << Out();
    const std::string stored = ReadFile(Ini());
    EXPECT_NE(stored.find("MaxTransfers=8\r\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("MaxRateKB=512\r\n"), std::string::npos) << stored;
}

}  // namespace
