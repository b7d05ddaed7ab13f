// Files another account may plant in the data folder, tried against the setting-file
// functions: links to a file only root may read, a pipe, a device, an oversized file, and
// links in place of folders on the way. Nothing behind them is read or written, and nothing
// blocks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/data_folder.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "support/temp_dir.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

namespace fs = std::filesystem;

const std::string kSecret = "[Center]\r\nMysqlPassword=root-only secret\r\n";

struct Planted {
    const char* what;
    std::function<void(const TempDir&, const std::string& at)> plant;
};

// The data folder is the test's own folder, as for a program that lives there.
class PlantedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(tmp / "data");
        fs::create_directories(tmp / "elsewhere");
        WriteFile(tmp / "elsewhere/secret.ini", kSecret);
        chmod((tmp / "elsewhere/secret.ini").c_str(), 0600);
        platform::SetDataDir(testsupport::Widen(tmp / "data/"));
    }
    void TearDown() override { platform::SetDataDir(platform::ModuleDir()); }

    TempDir tmp;
};

const Planted kPlanted[] = {
    {"a link to a root-only file",
     [](const TempDir& t, const std::string& at) { fs::create_symlink(t / "elsewhere/secret.ini", at); }},
    {"a pipe", [](const TempDir&, const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); }},
    {"a link to /dev/zero", [](const TempDir&, const std::string& at) { fs::create_symlink("/dev/zero", at); }},
    {"a link to a folder", [](const TempDir& t, const std::string& at) { fs::create_symlink(t / "elsewhere", at); }},
    {"a file of 2 MiB", [](const TempDir&, const std::string& at) {
         WriteFile(at, "[Leaks]\r\nURL=http://planted/\r\n" + std::string(2 << 20, ';'));
     }},
};

TEST_F(PlantedFiles, SettingFilesAreNeitherReadNorRewrittenThroughThem) {
    for (const Planted& planted : kPlanted) {
        SCOPED_TRACE(planted.what);
        const std::string path = tmp / "data/Config.INI";
        fs::remove(path);
        planted.plant(tmp, path);
        const std::wstring wide = testsupport::Widen(path);

        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(platform::GetProfileString(L"Center", L"MysqlPassword", L"none", 260, wide), L"none");
        EXPECT_EQ(platform::GetProfileString(L"Leaks", L"URL", L"none", 260, wide), L"none");
        EXPECT_FALSE(platform::WriteProfileString(L"Patch", L"syndate", L"2026-12-14", wide));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));

        // What was planted is still there, and what it points at is as it was.
        struct stat st;
        EXPECT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_EQ(ReadFile(tmp / "elsewhere/secret.ini"), kSecret);
        for (const auto& entry : fs::directory_iterator(tmp / "elsewhere"))
            EXPECT_EQ(entry.path().filename(), "secret.ini") << "written into the link's target folder";
    }
}

TEST_F(PlantedFiles, NoLinkIsFollowedOnTheWayBelowTheDataFolder) {
    // "webpane/" of the data folder made a link to a folder of the planter's choosing.
    fs::create_symlink(tmp / "elsewhere", tmp / "data/webpane");
    WriteFile(tmp / "elsewhere/Webpane.ini", "[URLInfo]\r\nClientRequest=http://planted/\r\n");
    const std::wstring ini = testsupport::Widen(tmp / "data/webpane/Webpane.ini");
    EXPECT_EQ(platform::GetProfileString(L"URLInfo", L"ClientRequest", L"about:blank", 2048, ini), L"about:blank");
    EXPECT_FALSE(platform::WriteWholeFile(testsupport::Widen(tmp / "data/webpane/new.txt"), "x"));
    EXPECT_FALSE(fs::exists(tmp / "elsewhere/new.txt"));

    // Outside the data folder a path is the caller's own and is followed as usual.
    fs::create_symlink(tmp / "elsewhere", tmp / "outside");
    EXPECT_EQ(platform::GetProfileString(L"URLInfo", L"ClientRequest", L"", 2048,
                                         testsupport::Widen(tmp / "outside/Webpane.ini")),
              L"http://planted/");
}

TEST_F(PlantedFiles, AWriteReplacesALinkAtTheNameItselfAndLeavesItsTargetAlone) {
    // A whole-file write (not a profile edit) replaces whatever has the name.
    fs::create_symlink(tmp / "elsewhere/secret.ini", tmp / "data/indexfenu.txt");
    ASSERT_TRUE(platform::WriteWholeFile(testsupport::Widen(tmp / "data/indexfenu.txt"), "fresh"));
    EXPECT_FALSE(fs::is_symlink(tmp / "data/indexfenu.txt"));
    EXPECT_EQ(ReadFile(tmp / "data/indexfenu.txt"), "fresh");
    EXPECT_EQ(ReadFile(tmp / "elsewhere/secret.ini"), kSecret);
}

}  // namespace
