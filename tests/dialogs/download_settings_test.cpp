// The settings dialog's download fields (offscreen, driven by its own clicks): files fetched
// at once and the bandwidth limit are shown from setting.ini, saved as typed, and a value out
// of range is refused with the dialog kept open and the file unchanged.
#include <stdlib.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "download/logic_fixture.h"
#include "download/net_settings.h"
#include "mainwnd/dialogs/setting_dlg.h"
#include "setting_dlg_access.h"
#include "support/temp_dir.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Points XDG_CONFIG_HOME into the test's own folder. The base class is set up first and torn down
// last, because dir_ comes from it.
class DownloadSettings : public logictest::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so the variable must not stay behind for
        // later tests.
        unsetenv("XDG_CONFIG_HOME");
        LogicTest::TearDown();
    }

    static void Click(CSettingDlg& dlg, int id) { dialogstest::Click(dlg, id); }
    static QLineEdit* Edit(CSettingDlg& dlg, int id) { return dialogstest::Edit(dlg, id); }
    std::string Ini() const { return dir_ / "setting.ini"; }
};

// Each dialog lives in its own block, so the next one has to take its values from the file and not
// from an earlier dialog.
TEST_F(DownloadSettings, FieldsShowTheFileAndSaveWhatWasTyped) {
    {
        // No file: the defaults.
        CSettingDlg dlg;
        ASSERT_NE(dlg.Create(), nullptr);
        EXPECT_EQ(Edit(dlg, CSettingDlg::IdMaxTransfers)->text(), "4");
        EXPECT_EQ(Edit(dlg, CSettingDlg::IdMaxRate)->text(), "0");
        // Digits only, and no more than the range needs.
        EXPECT_EQ(Edit(dlg, CSettingDlg::IdMaxTransfers)->maxLength(), 2);
        // Typed one character at a time because insert() undoes an insertion whose result is
        // invalid: 'x', '-' and '.' are dropped one by one, leaving 512. Inserted in one piece,
        // the whole text would be rejected.
        Edit(dlg, CSettingDlg::IdMaxRate)->clear();
        for (QChar c : QStringLiteral("5x-1.2"))
            Edit(dlg, CSettingDlg::IdMaxRate)->insert(QString(c));
        EXPECT_EQ(Edit(dlg, CSettingDlg::IdMaxRate)->text(), "512");
    }
    WriteFile(Ini(), "[Net]\r\nProxyType=0\r\nMaxTransfers=7\r\nMaxRateKB=512\r\n");
    {
        CSettingDlg dlg;
        ASSERT_NE(dlg.Create(), nullptr);
        EXPECT_EQ(Edit(dlg, CSettingDlg::IdMaxTransfers)->text(), "7");
        EXPECT_EQ(Edit(dlg, CSettingDlg::IdMaxRate)->text(), "512");
        // Switching the proxy choice leaves them alone.
        Click(dlg, CSettingDlg::IdCustom);
        Click(dlg, CSettingDlg::IdAutomatic);
        EXPECT_EQ(Edit(dlg, CSettingDlg::IdMaxTransfers)->text(), "7");
        // 16 is the upper end of the range; the last dialog saves 1, the lower end.
        Edit(dlg, CSettingDlg::IdMaxTransfers)->setText("16");
        Edit(dlg, CSettingDlg::IdMaxRate)->setText("0");
        Click(dlg, CSettingDlg::IdApply);
        EXPECT_EQ(dlg.Values().MaxTransfers, 16);
    }
    const std::string file = ReadFile(Ini());
    // The line end in the search text makes the whole value count, so 160 wouldn't pass for 16.
    EXPECT_NE(file.find("MaxTransfers=16\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("MaxRateKB=0\r\n"), std::string::npos) << file;
    // What the window and patchdesk-cli read before a download.
    const NetSettings read = ApplyNetSettings();
    EXPECT_EQ(read.MaxTransfers, 16);
    EXPECT_EQ(read.MaxRateKB, 0);
    EXPECT_EQ(NetOptionsFromSettings(read).maxTransfers, 16);

    {
        CSettingDlg dlg;
        ASSERT_NE(dlg.Create(), nullptr);
        Edit(dlg, CSettingDlg::IdMaxTransfers)->setText("1");
        Edit(dlg, CSettingDlg::IdMaxRate)->setText("2048");
        // OK must save just as Apply did above.
        Click(dlg, CSettingDlg::IdOk);
    }
    EXPECT_EQ(LoadNetSettings(NetSettingsPath()).MaxTransfers, 1);
    EXPECT_EQ(LoadNetSettings(NetSettingsPath()).MaxRateKB, 2048);
}

TEST_F(DownloadSettings, ValueOutOfRangeIsRefusedAndTheDialogStaysOpen) {
    struct Case {
        const char* transfers;
        const char* rate;
        const char* warning;  // the start of the box's text
    };
    // Only one field is wrong in each case, so the text of the warning shows which check refused
    // it. 0 and 17 lie just outside the range on either side.
    const Case cases[] = {
        {"0", "0", "同时下载数应为1到16之间的整数"},
        {"17", "0", "同时下载数应为1到16之间的整数"},
        {"", "0", "同时下载数应为1到16之间的整数"},
        {"4", "", "限速应为0或正整数"},
        {"4", "-5", "限速应为0或正整数"},
    };
    // These values differ from everything typed below, so any write would show in the final
    // comparison.
    WriteFile(Ini(), "[Net]\r\nMaxTransfers=3\r\nMaxRateKB=100\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.transfers) + " / " + c.rate);
        for (int button : {CSettingDlg::IdOk, CSettingDlg::IdApply}) {
            CSettingDlg dlg;
            QString warning;
            bool openAfter = false;
            // RunModal blocks, so the steps are queued beforehand and run in the dialog's event
            // loop. The lambdas hold references to dlg, warning and openAfter, which live until
            // RunModal has returned.
            QTimer::singleShot(0, [&] {
                Edit(dlg, CSettingDlg::IdMaxTransfers)->setText(c.transfers);
                // setText() bypasses the check made while typing, which is how "-5" gets into the
                // field.
                Edit(dlg, CSettingDlg::IdMaxRate)->setText(c.rate);
                // Must be queued before the click, since the warning box holds up Click until it
                // is closed. If no box appears, warning stays empty and the check on its text
                // fails.
                QTimer::singleShot(100, [&] {
                    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                        warning = box->text();
                        box->close();
                    }
                });
                Click(dlg, button);
                // Queued once more so that a close begun by the button would have taken effect
                // before the dialog is examined.
                QTimer::singleShot(0, [&] {
                    openAfter = dlg.View() && dlg.View()->isVisible();
                    // What was typed is still there for another try.
                    EXPECT_EQ(Edit(dlg, CSettingDlg::IdMaxTransfers)->text(), c.transfers);
                    Click(dlg, CSettingDlg::IdCancel);
                });
            });
            // 2 is the result of the Cancel click that ends each run.
            EXPECT_EQ(dlg.RunModal(), 2);
            EXPECT_TRUE(warning.startsWith(QString::fromUtf8(c.warning))) << warning.toStdString();
            EXPECT_TRUE(openAfter);
        }
    }
    // Checked once, after both buttons have been tried with every case.
    EXPECT_EQ(ReadFile(Ini()), "[Net]\r\nMaxTransfers=3\r\nMaxRateKB=100\r\n");
}

}  // namespace
