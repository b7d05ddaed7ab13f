/*
 * Reads and writes the [Net] section of setting.ini and checks what becomes of it. LoadNetSettings
 * fills a NetSettings from the file, and NetOptionsFromSettings turns that into the options a
 * downloader takes. The disk reserve goes another way: ApplyDiskReserveSetting puts it into a
 * value the whole process shares, which its test has to set back.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "download/disk_space.h"
#include "download/net_settings.h"
#include "platform/text.h"
#include "support/temp_dir.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {
class NetSettingsFile : public ::testing::Test {
protected:
    // Keeps whatever is stored under the user's configuration folder inside the temporary one,
    // away from the real folder.
    void SetUp() override { setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
    TempDir tmp;
    // Must stay below tmp: members are initialised in the order of declaration, and this one reads
    // tmp.
    std::wstring path = tmp.wpath() + L"setting.ini";
};
}  // namespace

TEST_F(NetSettingsFile, DefaultsAndPlainFilesOfEarlierVersions) {
    // No file exists yet, so loading must give the defaults.
    NetSettings none = LoadNetSettings(path);
    EXPECT_EQ(none.ProxyType, 0);
    EXPECT_EQ(none.ServerIP, "");
    EXPECT_EQ(NetOptionsFromSettings(none).proxyType, 0);

    WriteFile(tmp / "setting.ini", "[Net]\r\nProxyType=2\r\nServerIP=10.0.0.1\r\nPort=1080\r\nUsername=\r\nPassword=plain pw\r\n");
    NetSettings s = LoadNetSettings(path);
    EXPECT_EQ(s.ProxyType, 2);
    // A password written without protection is taken as it stands.
    EXPECT_EQ(s.Password, "plain pw");
    NuvNetOptions o = NetOptionsFromSettings(s);
    EXPECT_EQ(o.proxyServer, "10.0.0.1");
    EXPECT_EQ(o.proxyPort, "1080");
    EXPECT_FALSE(o.useAuth);  // no user name
}

TEST_F(NetSettingsFile, SavedPasswordsAreProtectedAndReadBack) {
    NetSettings s;
    s.ProxyType = 1;
    s.ServerIP = "proxy.example";
    s.Port = "3128";
    s.Username = "alice";
    s.Password = "s3cret";
    ASSERT_TRUE(SaveNetSettings(path, s));
    const std::string file = ReadFile(tmp / "setting.ini");
    EXPECT_EQ(file.find("s3cret"), std::string::npos) << file;
    EXPECT_NE(file.find("ProxyType=1\r\n"), std::string::npos);
    NetSettings back = LoadNetSettings(path);
    EXPECT_EQ(back.Password, "s3cret");
    EXPECT_EQ(back.Username, "alice");
    NuvNetOptions o = NetOptionsFromSettings(back);
    EXPECT_TRUE(o.useAuth);
    EXPECT_EQ(o.proxyPassword, "s3cret");

    // No proxy: the stored details are not handed on.
    back.ProxyType = 0;
    // Only the kind has changed; the server name is still in the settings.
    EXPECT_EQ(NetOptionsFromSettings(back).proxyServer, "");
}

TEST_F(NetSettingsFile, TransfersAtOnceAndTheBandwidthLimit) {
    struct Case {
        const char* file;
        int transfers, rateKB;
    } cases[] = {
        {"", 4, 0},
        {"[Net]\r\nMaxTransfers=1\r\nMaxRateKB=5120\r\n", 1, 5120},
        {"[Net]\r\nMaxTransfers=16\r\n", 16, 0},
        {"[Net]\r\nMaxTransfers=0\r\nMaxRateKB=-3\r\n", 1, 0},  // brought into range
        {"[Net]\r\nMaxTransfers=99\r\n", 16, 0},
    };
    for (const auto& c : cases) {
        // Replaces the file of the case before, so a key that is absent gives its default:
        // MaxRateKB goes from 5120 back to 0. MaxTransfers is held between 1 and 16, which makes
        // 99 into 16.
        WriteFile(tmp / "setting.ini", c.file);
        const NetSettings s = LoadNetSettings(path);
        EXPECT_EQ(s.MaxTransfers, c.transfers) << c.file;
        EXPECT_EQ(s.MaxRateKB, c.rateKB) << c.file;
        EXPECT_EQ(NetOptionsFromSettings(s).maxTransfers, c.transfers) << c.file;
    }
}

TEST_F(NetSettingsFile, TheDiskReserve) {
    const struct {
        const char* file;
        int minFreeMB;
    } cases[] = {
        {"", 1024},
        {"[Net]\r\nMinFreeMB=0\r\n", 0},
        {"[Net]\r\nMinFreeMB=200\r\n", 200},
        {"[Net]\r\nMinFreeMB=-5\r\n", 0},
    };
    for (const auto& c : cases) {
        WriteFile(tmp / "setting.ini", c.file);
        const NetSettings s = LoadNetSettings(path);
        EXPECT_EQ(s.MinFreeMB, c.minFreeMB) << c.file;
        ApplyDiskReserveSetting(s);
        // Widened before multiplying, since from 2048 MB on the product would no longer fit an
        // int.
        EXPECT_EQ(DiskReserve(), static_cast<uint64_t>(c.minFreeMB) * 1024 * 1024) << c.file;
    }
    // The last case leaves a reserve of 0, which later tests in this process would inherit.
    SetDiskReserve(static_cast<uint64_t>(kDefaultMinFreeMB) * 1024 * 1024);
}
