// Patchdesk doing two things at once: what a user clicks while the opening, a download or a
// copy runs waits for it, never breaks the list or keeps the installation's lock, and a
// close in the middle asks first.
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "patchdesk_fixture.h"

using namespace patchdesktest;

namespace {

// The library answers slowly: the opening synchronizes for a while.
class PatchdeskSlowOpening : public PatchdeskWindow {
protected:
    void SetUp() override {
        library.DelayEachRequest(1500ms);
        Prepare({{1, 3}});
    }
};

TEST_F(PatchdeskSlowOpening, ImportWaitsForTheEndOfTheOpening) {
    Start();
    auto window = WaitWindow("^Tarvik终端安全管理系统离线补丁工具$");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForText(app + "Patchdesk.log", "MainSynchron", 20s)) << ReadFile(app + "Patchdesk.log");
    // While the catalogue is rebuilt the link does nothing.
    ASSERT_TRUE(desktop_->Click(window, kImportX, kImportY));
    ASSERT_EQ(ReadFile(app + "Patchdesk.log").find("not need upgrade"), std::string::npos)
        << "the opening ended before the click:\n" << ReadFile(app + "Patchdesk.log");
    EXPECT_FALSE(desktop_->WaitForWindow(program_->pid(), "^请选择需要导入的目录：$", 2s));
    ASSERT_TRUE(WaitForText(app + "Patchdesk.log", "not need upgrade", 60s)) << ReadFile(app + "Patchdesk.log");
    // Afterwards it asks for the folder.
    std::optional<Desktop::WindowId> chooser;
    ASSERT_TRUE(WaitUntil([&] {
        desktop_->Click(window, kImportX, kImportY);
        return (chooser = desktop_->WaitForWindow(program_->pid(), "^请选择需要导入的目录：$", 2s)).has_value();
    }, 20s));
    ASSERT_TRUE(desktop_->Key(*chooser, "Escape"));
    EXPECT_TRUE(desktop_->WaitWindowGone(*chooser));
    ASSERT_TRUE(desktop_->Click(window, kCloseX, kCloseY));
    EXPECT_EQ(program_->Wait(10s), 0);
}

// One large downloaded patch: its copy into the store takes a while.
class PatchdeskSlowCopy : public PatchdeskWindow {
protected:
    static constexpr int64_t kLarge = int64_t{1} << 30;
    void SetUp() override {
        Prepare({{5, 3, "win7", kLarge}});
        fs::create_directories(app + "KB");
        fs::copy_file(e2etest::Program("patchdesk-cli"), app + "patchdesk-cli");
        // Sparse: written in no time, read and copied as a gigabyte.
        WriteFile(app + "KB/kb5.msu", "");
        ASSERT_EQ(truncate((app + "KB/kb5.msu").c_str(), kLarge), 0);
    }
};

TEST_F(PatchdeskSlowCopy, ASecondUpdateClickDuringTheCopyIsIgnoredAndTheLockIsReleased) {
    auto window = OpenedWindow();
    ASSERT_NE(window, 0u);
    const std::string copy = dir_ / "center/kb/localkbdir/.kb5.msu.part";
    ASSERT_TRUE(desktop_->Click(window, kTabDownloadedX, kTabY));
    ASSERT_TRUE(desktop_->Click(window, kDownloadX, kDownloadY));  // "开始更新", KB5 ticked
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(copy); }, 20s)) << ReadFile(app + "Patchdesk.log");
    // A tab switch there and back, then the button again, while the copy runs.
    ASSERT_TRUE(desktop_->Click(window, kTabUndownloadedX, kTabY));
    ASSERT_TRUE(desktop_->Click(window, kTabDownloadedX, kTabY));
    ASSERT_TRUE(desktop_->Click(window, kDownloadX, kDownloadY));
    EXPECT_TRUE(fs::exists(copy)) << "the copy ended before the second click: the test proves nothing";
    const std::string stored = dir_ / "center/kb/localkbdir/kb5.msu";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(stored) && !fs::exists(copy); }, 120s));
    EXPECT_EQ(fs::file_size(stored), static_cast<uintmax_t>(kLarge));

    // Once the copy has ended the command line may write the installation again.
    ToolResult cli;
    ASSERT_TRUE(WaitUntil([&] {
        cli = RunTool({app + "patchdesk-cli", "install", "--all", "--no-wait"}, Env());
        return cli.status == 0;
    }, 10s)) << cli.output;
    ASSERT_TRUE(desktop_->Click(window, kCloseX, kCloseY));
    EXPECT_EQ(program_->Wait(10s), 0);
}

// KB4 comes slowly (a minute of data).
class PatchdeskSlowDownloadClose : public PatchdeskWindow {
protected:
    void SetUp() override { Prepare({{4, 3}}); }
};

TEST_F(PatchdeskSlowDownloadClose, CloseDuringADownloadAsksAndOnYesLeavesNoPartialFile) {
    auto window = OpenedWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(desktop_->Click(window, kDownloadX, kDownloadY));
    const std::string part = app + "KB/kb4.msu.tmp";
    auto received = [&] {
        std::error_code ec;
        const auto size = fs::file_size(part, ec);
        return ec ? uintmax_t{0} : size;
    };
    ASSERT_TRUE(WaitUntil([&] { return received() >= 3000; }, 20s)) << ReadFile(app + "Patchdesk.log");

    // No: the window and the download go on. The close button and Escape ask alike.
    for (const char* how : {"button", "Escape"}) {
        SCOPED_TRACE(how);
        if (std::string(how) == "button") ASSERT_TRUE(desktop_->Click(window, kCloseX, kCloseY));
        else ASSERT_TRUE(desktop_->Key(window, "Escape"));
        auto question = desktop_->WaitForWindow(program_->pid(), "^提示$");
        ASSERT_TRUE(question);
        ASSERT_TRUE(desktop_->Key(*question, "Return"));  // "否" is the default
        ASSERT_TRUE(desktop_->WaitWindowGone(*question));
        const auto before = received();
        EXPECT_TRUE(WaitUntil([&] { return received() > before; }, 10s));
        EXPECT_EQ(program_->Wait(0ms), -1);  // still running
    }

    // Yes: the download stops as Pause does, and the program ends in order. (On a loaded
    // machine the click may come while the window still wakes from the last question: it is
    // given again until the question shows.)
    std::optional<Desktop::WindowId> question;
    ASSERT_TRUE(WaitUntil([&] {
        desktop_->Click(window, kCloseX, kCloseY);
        return (question = desktop_->WaitForWindow(program_->pid(), "^提示$", 5s)).has_value();
    }, 30s));
    ASSERT_TRUE(desktop_->Key(*question, "Tab"));
    ASSERT_TRUE(desktop_->Key(*question, "Return"));
    EXPECT_EQ(program_->Wait(20s), 0);
    EXPECT_FALSE(fs::exists(part));
    EXPECT_FALSE(fs::exists(app + "KB/kb4.msu"));
    const std::string log = ReadFile(app + "Patchdesk.log");
    EXPECT_NE(log.rfind("==================================end"), std::string::npos) << log;
}

}  // namespace
