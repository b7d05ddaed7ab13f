#pragma once
// What the settings dialog's tests do to it: a click on an element as the view reports
// one, and the real line edit behind an element.
#include <QLineEdit>

#include "mainwnd/dialogs/setting_dlg.h"

namespace dialogstest {

inline void Click(CSettingDlg& dlg, int id) {
    skin::BkNotify nm;
    nm.idFrom = skin::BkViewCtrlId;
    nm.code = skin::BkNotifyClick;
    nm.elementId = id;
    dlg.OnBkNotify(nm);
}

inline QLineEdit* Edit(CSettingDlg& dlg, int id) { return static_cast<QLineEdit*>(dlg.View()->RealWindow(id)); }

}  // namespace dialogstest
