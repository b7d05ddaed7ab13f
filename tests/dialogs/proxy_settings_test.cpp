// The settings dialog's proxy carries the next download: the dialog (offscreen, driven by
// its own clicks) saves setting.ini, the window's step before a download reads it with the
// one shared reader and hands it to the download logic, and the download passes a real
// tinyproxy that demands the user and password.
#include <stdlib.h>

#include <filesystem>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "download/logic_fixture.h"
#include "download/net_settings.h"
#include "download/nuv_patch_download_logic.h"
#include "mainwnd/dialogs/setting_dlg.h"
#include "setting_dlg_access.h"
#include "mainwnd/dialogs/v_combo_box.h"
#include "shell/nuv_global_config.h"
#include "support/servers/http_server.h"
#include "support/servers/proxies.h"
#include "support/temp_dir.h"

namespace {

using testsupport::ReadFile;
using testsupport::Widen;

class ProxySettings : public logictest::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        server_.routes().Get("/kb/(.*)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(40000, 'k'), "application/octet-stream");
        });
        ASSERT_TRUE(server_.Start()) << server_.error();
        ASSERT_TRUE(proxy_.Start("alice", "s3cret")) << proxy_.error();
        NuvPatchDownloadLogic::RegisterNetOptionsReceiver();
        NuvPatchDownloadLogic::Instance().SetCallback(&recorder_);
    }
    void TearDown() override {
        NuvPatchDownloadLogic::Instance().SetCallback(nullptr);
        unsetenv("XDG_CONFIG_HOME");
        LogicTest::TearDown();
    }

    static void Click(CSettingDlg& dlg, int id) { dialogstest::Click(dlg, id); }
    static QLineEdit* Edit(CSettingDlg& dlg, int id) { return dialogstest::Edit(dlg, id); }

    // One download through the process-wide logic, as the window starts it.
    bool DownloadOne(const std::string& name) {
        PatchFileRecord* record = AddRecord(Widen(server_.Url("/kb/" + name)));
        NuvPatchDownloadLogic& logic = NuvPatchDownloadLogic::Instance();
        const int ended = recorder_.CountDownload(kDownloadQueueEnded);
        logic.AddTask(record, 0);
        if (!logic.Start()) return false;
        return recorder_.WaitDownload(kDownloadQueueEnded, ended + 1) && record->State.load() == kStateDownloaded;
    }

    testservers::TestHttpServer server_;
    testservers::TinyProxy proxy_;
};

TEST_F(ProxySettings, ProxySavedInTheDialogCarriesTheNextDownload) {
    const std::wstring ini = NetSettingsPath();
    {
        CSettingDlg dlg;
        ASSERT_NE(dlg.Create(), nullptr);
        Click(dlg, CSettingDlg::IdCustom);
        auto* combo = static_cast<VComboBox*>(dlg.View()->RealWindow(CSettingDlg::IdProxyKind));
        EXPECT_EQ(combo->GetCurText(), "Http Proxy(Get)");
        Edit(dlg, CSettingDlg::IdServer)->setText("127.0.0.1");
        Edit(dlg, CSettingDlg::IdPort)->setText(QString::number(proxy_.port()));
        Edit(dlg, CSettingDlg::IdUser)->setText("alice");
        Edit(dlg, CSettingDlg::IdPassword)->setText("s3cret");
        Click(dlg, CSettingDlg::IdOk);
    }
    const std::string file = ReadFile(dir_ / "setting.ini");
    EXPECT_NE(file.find("ProxyType=1\r\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("s3cret"), std::string::npos) << "the password is stored protected";

    // What the window does before a download: the shared reader, then the logics.
    const NetSettings read = ApplyNetSettings();
    EXPECT_EQ(read.Password, "s3cret");
    EXPECT_TRUE(NetOptionsFromSettings(read).useAuth);
    ASSERT_TRUE(DownloadOne("kb1.msu"));
    EXPECT_NE(proxy_.Log().find("/kb/kb1.msu"), std::string::npos) << "the download did not pass the proxy";

    // Back to a direct connection: the next download no longer goes through the proxy.
    {
        CSettingDlg dlg;
        ASSERT_NE(dlg.Create(), nullptr);
        EXPECT_EQ(Edit(dlg, CSettingDlg::IdPassword)->text(), "s3cret");
        Click(dlg, CSettingDlg::IdAutomatic);
        Click(dlg, CSettingDlg::IdApply);
    }
    ApplyNetSettings();
    const int viaProxy = server_.RequestCount();
    ASSERT_TRUE(DownloadOne("kb2.msu"));
    EXPECT_EQ(proxy_.Log().find("/kb/kb2.msu"), std::string::npos);
    EXPECT_EQ(server_.RequestCount(), viaProxy + 1);
}

TEST_F(ProxySettings, PlainPasswordOfAnOlderFileIsReadAndStoredProtectedOnTheNextSave) {
    testsupport::WriteFile(dir_ / "setting.ini",
                           "[Net]\r\nProxyType=1\r\nServerIP=127.0.0.1\r\nPort=" + std::to_string(proxy_.port()) +
                               "\r\nUsername=alice\r\nPassword=s3cret\r\n");
    CSettingDlg dlg;
    ASSERT_NE(dlg.Create(), nullptr);
    EXPECT_EQ(dlg.Values().Password, "s3cret");
    EXPECT_EQ(Edit(dlg, CSettingDlg::IdPassword)->text(), "s3cret");
    EXPECT_EQ(Edit(dlg, CSettingDlg::IdPassword)->echoMode(), QLineEdit::Password);
    Click(dlg, CSettingDlg::IdApply);
    const std::string file = ReadFile(dir_ / "setting.ini");
    EXPECT_EQ(file.find("s3cret"), std::string::npos) << file;
    EXPECT_EQ(LoadNetSettings(NetSettingsPath()).Password, "s3cret");
    ApplyNetSettings();
    ASSERT_TRUE(DownloadOne("kb3.msu"));
    EXPECT_NE(proxy_.Log().find("/kb/kb3.msu"), std::string::npos);
}

// What the file holds but the dialog cannot use is shown as such, and what the dialog
// cannot save stays in it.
TEST_F(ProxySettings, UnusableValuesAreShownAndUnsavedInputStays) {
    // A proxy type the list does not know shows the first.
    testsupport::WriteFile(dir_ / "setting.ini", "[Net]\r\nProxyType=7\r\nServerIP=proxy.example\r\n");
    {
        CSettingDlg dlg;
        ASSERT_NE(dlg.Create(), nullptr);
        auto* combo = static_cast<VComboBox*>(dlg.View()->RealWindow(CSettingDlg::IdProxyKind));
        EXPECT_EQ(combo->GetCurSel(), 0);
        EXPECT_EQ(combo->GetCurText(), "Http Proxy(Get)");
        EXPECT_TRUE(Edit(dlg, CSettingDlg::IdPassword)->placeholderText().isEmpty());
    }

    // A password saved under another user's key: the box is empty and says why.
    {
        CSettingDlg dlg;
        ASSERT_NE(dlg.Create(), nullptr);
        Edit(dlg, CSettingDlg::IdPassword)->setText("s3cret");
        Click(dlg, CSettingDlg::IdApply);
    }
    setenv("XDG_CONFIG_HOME", (dir_ / "other-user").c_str(), 1);
    {
        CSettingDlg dlg;
        ASSERT_NE(dlg.Create(), nullptr);
        QLineEdit* password = Edit(dlg, CSettingDlg::IdPassword);
        EXPECT_TRUE(password->text().isEmpty());
        EXPECT_EQ(password->placeholderText(), "已保存的密码无法读取，请重新输入");
    }

    // OK that cannot save (the file's place is taken by a folder) keeps the dialog open.
    std::filesystem::remove(dir_ / "setting.ini");
    std::filesystem::create_directory(dir_ / "setting.ini");
    CSettingDlg dlg;
    bool warned = false, openAfterOk = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(100, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                warned = true;
                box->close();
            }
        });
        Click(dlg, CSettingDlg::IdOk);
        QTimer::singleShot(0, [&] {
            openAfterOk = dlg.View() && dlg.View()->isVisible();
            Click(dlg, CSettingDlg::IdCancel);
        });
    });
    EXPECT_EQ(dlg.RunModal(), 2);
    EXPECT_TRUE(warned);
    EXPECT_TRUE(openAfterOk);
}

}  // namespace
