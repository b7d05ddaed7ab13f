/*
 * Gives a NuvGlobalConfig a program path in a temporary folder and checks the paths, flags and
 * addresses it derives from that path, the registry file and Config.INI. The fixture points
 * PATCHDESK_REGISTRY at a file that does not exist until Center writes it, so a test that skips
 * Center runs without one. Tests that need a center call Center before Initialize. The last test
 * goes through the process-wide instances instead, because the setting store answers from those.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <regex>

#include "platform/files.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"
#include "shell/setting_store.h"
#include "support/temp_dir.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A program folder and a center installation in a temporary folder, with the
// registry file naming the center.
class GlobalConfig : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the folder is created, not the program: Initialize is content with the path.
        program = tmp.wpath() + L"app/patchdesk";
        mkdir((tmp / "app").c_str(), 0755);
        setenv("PATCHDESK_REGISTRY", (tmp / "registry.reg").c_str(), 1);
    }
    // The environment belongs to the whole process, so the variable would otherwise reach later
    // tests.
    void TearDown() override { unsetenv("PATCHDESK_REGISTRY"); }

    // Replaces the whole registry file. The path goes into the quoted value as it is, so it must
    // hold no quotes or backslashes.
    void Center(const std::string& path) {
        WriteFile(tmp / "registry.reg", "Windows Registry Editor Version 5.00\r\n\r\n"
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra\\Hubcon]\r\n\"Path\"=\"" + path + "\"\r\n");
    }

    TempDir tmp;
    std::wstring program;
    NuvGlobalConfig config;
};

}  // namespace

TEST_F(GlobalConfig, PathsFromTheProgramAndTheCenter) {
    Center(tmp.path() + "Center");  // no final "/"
    ASSERT_TRUE(config.Initialize(program));
    const std::wstring app = tmp.wpath() + L"app/";
    EXPECT_EQ(config.ModuleDir(), app);
    EXPECT_EQ(config.LocalDbPath(), app + L"kpatch.db");
    EXPECT_EQ(config.KbDir(), app + L"KB/");
    EXPECT_EQ(config.PatchDataDir(), app + L"PatchData/");
    EXPECT_EQ(config.ConfigIniPath(), app + L"Config.INI");
    EXPECT_EQ(config.OldDbPath(), app + L"patch.db");
    // The center's folder is returned as registered, without a final "/", while the two paths
    // built from it gain the separator.
    EXPECT_EQ(config.CenterDir(), tmp.wpath() + L"Center");
    EXPECT_EQ(config.CenterDatPath(), tmp.wpath() + L"Center/FENUNET.DAT");
    EXPECT_EQ(config.LocalKbDir(), tmp.wpath() + L"Center/kb/localkbdir/");
    EXPECT_TRUE(config.IsScEnvironment());
}

TEST_F(GlobalConfig, NoCenterMeansStandAlone) {
    ASSERT_TRUE(config.Initialize(program));  // no registry file at all
    EXPECT_EQ(config.CenterDir(), L"");
    EXPECT_EQ(config.CenterDatPath(), L"");
    // Without a center the store is a relative path, not an empty one; SettingStoreFactsAndFlags
    // relies on that.
    EXPECT_EQ(config.LocalKbDir(), L"kb/localkbdir/");
    EXPECT_FALSE(config.IsScEnvironment());

    // A value too long for its 512-byte buffer counts as unreadable.
    Center("/" + std::string(255, 'c'));
    // The path is 1 + 255 = 256 characters, which at two bytes each fill all 512 bytes and leave
    // no room for a terminator.
    ASSERT_TRUE(config.Initialize(program));
    EXPECT_EQ(config.CenterDir(), L"");
}

TEST_F(GlobalConfig, KbPathConfNamesTheStoreOnlyWhenValid) {
    Center(tmp.path() + "Center/");
    mkdir((tmp / "store").c_str(), 0755);
    struct Case {
        std::string kbpath;
        bool used;
    } cases[] = {
        {tmp.path() + "store/", true},
        {tmp.path() + "store", false},     // no final "/"
        {tmp.path() + "missing/", false},  // no such folder
        {"", false},
    };
    // One config object serves all cases and the valid one comes first, so the later ones also
    // show that a store read earlier is not kept when the new value is refused.
    for (const auto& c : cases) {
        WriteFile(tmp / "Center/nginx/kbpath.conf", "[config]\nkbpath=" + c.kbpath + "\n");
        ASSERT_TRUE(config.Initialize(program));
        EXPECT_EQ(config.LocalKbDir(), c.used ? testsupport::Widen(c.kbpath) : tmp.wpath() + L"Center/kb/localkbdir/")
            << c.kbpath;
    }
}

TEST_F(GlobalConfig, PatchFlagsFromConfigIni) {
    // The default for enable depends on the file: 0 when there is no Config.INI, 1 when there is
    // one without the key. Save is 1 in both cases. The key is spelled "enbale" in the file, and
    // the tests must use that spelling.
    struct Case {
        const char* ini;  // nullptr: no Config.INI
        int save, enable;
    } cases[] = {
        {nullptr, 1, 0},
        {"[Leaks]\r\nURL=x\r\n", 1, 1},  // no [Patch] section
        {"[Patch]\r\nsave=0\r\nenbale=0\r\n", 0, 0},
        {"[patch]\r\nSAVE=1\r\nEnbale=1\r\n", 1, 1},
    };
    for (const auto& c : cases) {
        // Removes the previous case's file, so that the nullptr case really has none.
        std::remove((tmp / "app/Config.INI").c_str());
        if (c.ini) WriteFile(tmp / "app/Config.INI", c.ini);
        NuvGlobalConfig fresh;
        ASSERT_TRUE(fresh.Initialize(program));
        EXPECT_EQ(fresh.PatchSaveFlag(), c.save) << (c.ini ? c.ini : "none");
        EXPECT_EQ(fresh.PatchEnableFlag(), c.enable) << (c.ini ? c.ini : "none");
    }
}

TEST_F(GlobalConfig, FailuresAreLoggedWithTheirTags) {
    // Logging starts before Initialize so that its messages are caught, and stops before the file
    // is read.
    ASSERT_TRUE(LogWriter::Instance().Start(tmp.wpath() + L"Patchdesk.log"));
    ASSERT_TRUE(config.Initialize(program));  // no registry file
    // A name without a folder is refused, whereas the missing registry file above is logged but
    // still lets Initialize succeed.
    EXPECT_FALSE(config.Initialize(L"patchdesk"));
    EXPECT_EQ(config.ModuleDir(), tmp.wpath() + L"app/");  // unchanged
    LogWriter::Instance().Stop();
    const std::string log = ReadFile(tmp / "Patchdesk.log");
    EXPECT_NE(log.find("  [NuvGlobalConfig::Initialize,37]ReadPathFromReg(\"Path\") Error!\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  [NuvGlobalConfig::Initialize,24]GetModuleFileName Error!\r\n"), std::string::npos) << log;
}

TEST_F(GlobalConfig, ConfigIniReadersAndWriters) {
    ASSERT_TRUE(config.Initialize(program));
    EXPECT_EQ(config.GetUseTrans(), 1);
    EXPECT_EQ(config.GetLibraryUrl(), NuvGlobalConfig::DefaultLibraryUrl());
    EXPECT_EQ(config.GetLibraryList(), L"system.dat$system64.dat$office.dat");
    // The tail searched for is 45 characters long, so this checks that the default address ends
    // with it.
    EXPECT_EQ(NuvGlobalConfig::DefaultLibraryUrl().find(L"/netversion/update/version9_0/client/windows/") + 45,
              NuvGlobalConfig::DefaultLibraryUrl().size());

    WriteFile(tmp / "app/Config.INI", "[Patch]\r\nusetrans=0\r\n[Leaks]\r\nURL=http://127.0.0.1:8080/lib\r\n");
    EXPECT_EQ(config.GetUseTrans(), 0);  // read at every call
    // The final "/" is added when the file's address lacks one.
    EXPECT_EQ(config.GetLibraryUrl(), L"http://127.0.0.1:8080/lib/");

    config.WriteSynDate();
    std::string ini = ReadFile(tmp / "app/Config.INI");
    // The date has to follow usetrans directly, which puts it inside [Patch] and not at the end of
    // the file, after [Leaks].
    EXPECT_TRUE(std::regex_search(ini, std::regex(R"(\[Patch\]\r\nusetrans=0\r\nsyndate=\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\r\n)")))
        << ini;
}

TEST_F(GlobalConfig, SettingStoreFactsAndFlags) {
    auto& store = SettingStore::Instance();
    auto& global = NuvGlobalConfig::Instance();
    Center(tmp.path() + "Center");
    ASSERT_TRUE(global.Initialize(program));
    // The value starts at -1, so a number the store does not know shows as -1. Get returns 1 even
    // then, so its result alone does not tell the two apart.
    auto get = [&](int kind, int number) {
        SettingValue v = -1;
        EXPECT_EQ(store.Get(kind, number, v), 1);
        return std::get<int>(v);
    };
    EXPECT_EQ(get(2, 6), 1);
    EXPECT_EQ(get(2, 7), 1);
    EXPECT_EQ(get(2, 8), 0);
    // An empty file is enough, and the change from 0 to 1 shows without another Initialize.
    WriteFile(tmp / "app/kpatch.db", "");
    EXPECT_EQ(get(2, 8), 1);

    // Kind 4 sets what kind 3 reads back under the same number: 9 is the save key, 10 the enbale
    // key.
    EXPECT_EQ(store.Set(4, 9, 0), 1);
    EXPECT_EQ(ReadFile(tmp / "app/Config.INI"), "[Patch]\r\nsave=0\r\n");  // written at once
    EXPECT_EQ(get(3, 9), 0);
    EXPECT_EQ(store.Set(4, 10, 1), 1);
    EXPECT_EQ(get(3, 10), 1);
    // The second write adds its key and keeps the first.
    EXPECT_EQ(ReadFile(tmp / "app/Config.INI"), "[Patch]\r\nsave=0\r\nenbale=1\r\n");
    EXPECT_EQ(get(2, 99), -1);  // unknown numbers leave the value alone

    unsetenv("PATCHDESK_REGISTRY");
    // Initialize on the shared instance drops the center found earlier, so fact 7 falls from 1 to
    // 0.
    ASSERT_TRUE(global.Initialize(program));
    EXPECT_EQ(get(2, 7), 0);
    EXPECT_EQ(get(2, 6), 1);  // the relative default store still counts as configured
}
