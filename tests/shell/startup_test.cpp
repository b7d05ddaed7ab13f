// The real program: start-up, crash-dump hooks, single instance and shutdown.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>

#include "shell/oem_folder.h"
#include "support/process.h"
#include "support/temp_dir.h"

using testsupport::Child;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WaitUntil;
using testsupport::WriteFile;

namespace {

std::string Built(const std::string& relative) { return std::string(getenv("PATCHDESK_BINARY_DIR")) + "/" + relative; }

// An installation folder holding a copy of the program, with or without the hook libraries.
struct Installation {
    explicit Installation(bool withHooks) {
        namespace fs = std::filesystem;
        fs::copy_file(Built("bin/patchdesk"), app / "patchdesk");
        if (withHooks) {
            fs::copy_file(Built("tests/shell/dump.so"), app / "dump.so");
            fs::copy_file(Built("tests/shell/vdump.so"), app / "vdump.so");
        }
        // The window needs no screen here; the update server's address leads nowhere.
        env = {"PATCHDESK_HOOK_RECORD=" + (app / "hooks.txt"), "XDG_RUNTIME_DIR=" + app.path(),
               "PATCHDESK_REGISTRY=" + (app / "registry.reg"), "QT_QPA_PLATFORM=offscreen"};
        WriteFile(app / "Config.INI", "[Leaks]\r\nURL=http://127.0.0.1:9/lib/\r\n");
    }
    std::vector<std::string> Program() const { return {app / "patchdesk"}; }
    // The window is open (and the single-instance lock taken) once its opening
    // synchronization has made the database.
    bool WindowOpen() const { return std::filesystem::exists(app / "kpatch.db"); }
    TempDir app;
    std::vector<std::string> env;
};

}  // namespace

TEST(Startup, RunsHooksRefusesASecondInstanceAndShutsDownInOrder) {
    Installation inst(true);
    WriteFile(inst.app / "registry.reg",
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{9B7A98EC-7EF9-468c-ACC8-37C793DBD7E0}\\"
              "Implemented Categories\\{A5F7140E-4311-4ef9-AABC-F55941B5EBE5}]\n\"idex\"=\"0123456789ABCDEF0123456789ABCDEF\"\n");
    Child first(inst.Program(), inst.app / "first.out", inst.env);
    ASSERT_TRUE(WaitUntil([&] { return inst.WindowOpen(); })) << ReadFile(inst.app / "first.out");
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(inst.app / "hooks.txt").find("Ex2") != std::string::npos; }));
    EXPECT_EQ(ReadFile(inst.app / "hooks.txt"),
              "OpenVeltraDump\nZqeOpenDumpMonitorEx2 1 0123456789ABCDEF0123456789ABCDEF 73728 300\n");

    // A second copy exits with 0 (it asks the first to come forward: the desktop tests see
    // that happen); the first runs on until the close signal closes its window.
    EXPECT_EQ(testsupport::RunProgram(inst.Program(), inst.app / "second.out", inst.env), 0);

    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 0);
    const std::string out = ReadFile(inst.app / "first.out");
    EXPECT_EQ(out.find("_tWinMain Start.\n"), 0u) << out;
    EXPECT_NE(out.find("_tWinMain End.\n"), std::string::npos);

    // Both runs logged their start; the first run's end line is the last line.
    const std::string log = ReadFile(inst.app / "Patchdesk.log");
    const std::string begin = "[wWinMain,120]==================================begin========================================\r\n";
    const std::string end = "[wWinMain,160]==================================end========================================\r\n";
    EXPECT_NE(log.find(begin), log.rfind(begin)) << log;
    ASSERT_GE(log.size(), end.size());
    EXPECT_EQ(log.substr(log.size() - end.size()), end);
}

TEST(Startup, DefaultProductIdentifierAndMissingHooks) {
    Installation inst(true);
    Child run(inst.Program(), inst.app / "out", inst.env);
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(inst.app / "hooks.txt").find("Ex2") != std::string::npos; }));
    EXPECT_TRUE(std::regex_search(ReadFile(inst.app / "hooks.txt"),
                                  std::regex("ZqeOpenDumpMonitorEx2 1 [0-9A-F]{32} 73728 300\n")));
    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(), 0);

    Installation bare(false);
    Child plain(bare.Program(), bare.app / "out", bare.env);
    ASSERT_TRUE(WaitUntil([&] { return bare.WindowOpen(); })) << ReadFile(bare.app / "out");
    plain.Signal(SIGTERM);
    EXPECT_EQ(plain.Wait(), 0);
    EXPECT_EQ(ReadFile(bare.app / "hooks.txt"), "");
}

TEST(Startup, OemCodeChoosesTheResourceFolder) {
    TempDir app;
    struct Case {
        const char* ini;  // nullptr: no oem.ini
        const wchar_t* folder;
    } cases[] = {
        {nullptr, nullptr},
        {"[oem]\nlang=\n", nullptr},
        {"[oem]\nlang=corvo2\n", nullptr},
        {"[oem]\nlang=Corvo2\n", L"ressrc/Corvo2/Patchdesk"},  // the comparison is exact
        {"[oem]\nlang=acme\n", L"ressrc/acme/Patchdesk"},
    };
    for (const auto& c : cases) {
        std::remove((app / "oem.ini").c_str());
        if (c.ini) WriteFile(app / "oem.ini", c.ini);
        auto folder = ChooseOemResourceFolder(app.wpath(), app.wpath() + L"oem.ini");
        if (c.folder) {
            ASSERT_TRUE(folder) << c.ini;
            EXPECT_EQ(*folder, app.wpath() + c.folder);
        } else {
            EXPECT_FALSE(folder) << (c.ini ? c.ini : "none");
        }
    }
    // Long codes are cut at 31 characters, the folder at 259.
    WriteFile(app / "oem.ini", "[oem]\nlang=" + std::string(40, 'x') + "\n");
    EXPECT_EQ(*ChooseOemResourceFolder(L"/", app.wpath() + L"oem.ini"), L"/ressrc/" + std::wstring(31, L'x') + L"/Patchdesk");
    EXPECT_EQ(ChooseOemResourceFolder(L"/" + std::wstring(300, L'd') + L"/", app.wpath() + L"oem.ini")->size(), 259u);
}
