#pragma once
// CSettingDlg: the settings dialog (layout 105) with its one page, the network settings:
// direct connection or a proxy (kind, server, port, user, password), and how downloads use
// the link (files fetched at once, a bandwidth limit). The values are read
// from setting.ini when the dialog is made and written on OK and Apply; the downloads use
// them from the next time the main window reads the file.
#include <array>
#include <string>

#include <QPointer>

#include "download/net_settings.h"
#include "skin/host/bk_dialog.h"

class VComboBox;
class VEdit;

class CSettingDlg : public skin::CBkDialogImpl {
public:
    // `settingsPath` defaults to setting.ini beside the program.
    explicit CSettingDlg(std::wstring settingsPath = NetSettingsPath());

    const NetSettings& Values() const { return values_; }

    enum : int {
        IdClose = 1000,
        IdTab = 1102,
        IdTabText = 1202,
        IdOk = 1704,
        IdCancel = 1705,
        IdApply = 1706,
        IdPage = 1900,
        IdAutomatic = 1901,
        IdCustom = 1902,
        IdProxyKind = 1903,
        IdServer = 1904,
        IdPort = 1905,
        IdUser = 1906,
        IdPassword = 1907,
        IdMaxTransfers = 1908,
        IdMaxRate = 1909,
    };

protected:
    bool OnInitDialog() override;

private:
    void SelectTab();
    void ShowAutomatic();
    void ShowCustom();
    // False when a value is out of range or the file could not be written (the user has
    // been told, and the dialog keeps what was typed).
    bool Save();
    // The download fields' values; false (the user told, the field focused) when one is not
    // a number in its range.
    bool ReadDownloadFields(NetSettings& next);

    std::wstring path_;
    NetSettings values_;
    QPointer<VComboBox> combo_;
    std::array<QPointer<VEdit>, 4> edits_;  // server, port, user, password
    QPointer<VEdit> maxTransfers_, maxRate_;
};
