#include "mainwnd/dialogs/setting_dlg.h"

#include <QMessageBox>
#include <QRegularExpressionValidator>

#include "mainwnd/dialogs/v_combo_box.h"
#include "mainwnd/dialogs/v_edit.h"
#include "platform/text.h"

namespace {
// One size step below the default font.
constexpr unsigned kEditFont = 0xFF00;
// The file keeps 63 characters of each text: more could be typed but not kept.
constexpr int kFieldChars = 63;
// "Http Proxy(Get)" and "Socks 5(secure)".
constexpr int kProxyTypes = 2;
// KiB per second: seven digits are some 10 GB/s, more than any link the limit is for.
constexpr int kRateDigits = 7;

// The layout's "realwnd" elements were placed before these windows existed.
void PlaceAtElement(skin::CBkDialogView* view, QWidget* window, int id) {
    if (skin::CBkWindow* element = view->FindElement(id)) window->setGeometry(element->GetRect().ToQRect());
}

// A box for a whole number of at most `digits` digits.
VEdit* NumberEdit(skin::CBkDialogView* view, int id, int digits, int value) {
    auto* edit = new VEdit(view, id, kEditFont);
    edit->setMaxLength(digits);
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), edit));
    edit->setText(QString::number(value));
    PlaceAtElement(view, edit, id);
    edit->show();
    return edit;
}

std::string* Field(NetSettings& s, size_t i) {
    std::string* fields[] = {&s.ServerIP, &s.Port, &s.Username, &s.Password};
    return fields[i];
}
}  // namespace

CSettingDlg::CSettingDlg(std::wstring settingsPath) : CBkDialogImpl(105), path_(std::move(settingsPath)) {
    values_ = LoadNetSettings(path_);
    NotifyTable().OnClick(IdTab, [this] { SelectTab(); });
    NotifyTable().OnClick(IdAutomatic, [this] { ShowAutomatic(); });
    NotifyTable().OnClick(IdCustom, [this] { ShowCustom(); });
    NotifyTable().OnClick(IdOk, [this] {
        // What could not be saved stays in the dialog, for another try or Cancel.
        if (Save()) EndModal(2);
    });
    NotifyTable().OnClick(IdApply, [this] { Save(); });
    NotifyTable().OnClick(IdCancel, [this] { EndModal(2); });
    NotifyTable().OnClick(IdClose, [this] { EndModal(2); });
}

bool CSettingDlg::OnInitDialog() {
    skin::CBkDialogView* view = View();
    view->setWindowTitle(QStringLiteral("Tarvik终端安全管理系统离线补丁工具-设置"));
    SelectTab();
    combo_ = new VComboBox(view, IdProxyKind);
    combo_->AddItem(QStringLiteral("Http Proxy(Get)"), QStringLiteral("Http Proxy(Get)"));
    combo_->AddItem(QStringLiteral("Socks 5(secure)"), QStringLiteral("Socks 5(secure)"));
    PlaceAtElement(view, combo_, IdProxyKind);
    combo_->show();
    const int ids[] = {IdServer, IdPort, IdUser, IdPassword};
    for (size_t i = 0; i < edits_.size(); ++i) {
        edits_[i] = new VEdit(view, ids[i], kEditFont);
        edits_[i]->setMaxLength(kFieldChars);
        PlaceAtElement(view, edits_[i], ids[i]);
        edits_[i]->show();
    }
    edits_[3]->setEchoMode(QLineEdit::Password);
    // The download fields hold whatever the proxy choice is.
    maxTransfers_ = NumberEdit(view, IdMaxTransfers, 2, values_.MaxTransfers);
    maxRate_ = NumberEdit(view, IdMaxRate, kRateDigits, values_.MaxRateKB);
    if (!values_.PasswordProblem.empty()) {
        // The stored password cannot be read here: the box stays empty, and OK would
        // replace it with what the box holds.
        edits_[3]->setPlaceholderText(QStringLiteral("已保存的密码无法读取，请重新输入"));
        edits_[3]->setToolTip(QString::fromStdString(values_.PasswordProblem).toHtmlEscaped());
    }
    if (values_.ProxyType == 0)
        ShowAutomatic();
    else
        ShowCustom();
    return true;
}

void CSettingDlg::SelectTab() {
    View()->SetItemAttribute(IdTab, "class", "setting_tab_sel");
    View()->SetItemAttribute(IdTabText, "class", "setting_tab_text_sel");
    View()->SetItemVisible(IdPage, true);
}

void CSettingDlg::ShowAutomatic() {
    View()->SetItemCheck(IdAutomatic, true);
    View()->SetItemCheck(IdCustom, false);
    combo_->SetCurSel(0);
    combo_->setEnabled(false);
    for (auto& edit : edits_) {
        edit->clear();
        edit->setEnabled(false);
    }
}

void CSettingDlg::ShowCustom() {
    View()->SetItemCheck(IdCustom, true);
    View()->SetItemCheck(IdAutomatic, false);
    combo_->setEnabled(true);
    // A type the file holds but the list does not know shows the first one.
    const int index = values_.ProxyType - 1;
    combo_->SetCurSel(index >= 0 && index < kProxyTypes ? index : 0);
    for (size_t i = 0; i < edits_.size(); ++i) {
        edits_[i]->setText(QString::fromStdWString(platform::AnsiToWide(*Field(values_, i))));
        edits_[i]->setEnabled(true);
    }
}

bool CSettingDlg::Save() {
    NetSettings next = values_;
    next.ProxyType = View()->GetItemCheck(IdCustom) ? combo_->GetCurSel() + 1 : 0;
    for (size_t i = 0; i < edits_.size(); ++i) *Field(next, i) = platform::WideToAnsi(edits_[i]->text().toStdWString());
    if (!ReadDownloadFields(next)) return false;
    if (!SaveNetSettings(path_, next)) {
        // The password is never stored in clear: without the user's key nothing is saved.
        QMessageBox::warning(View(), QStringLiteral("警告"), QStringLiteral("设置未能保存。"));
        return false;
    }
    values_ = next;
    values_.PasswordProblem.clear();
    if (edits_[3]) {
        edits_[3]->setPlaceholderText({});
        edits_[3]->setToolTip({});
    }
    return true;
}

bool CSettingDlg::ReadDownloadFields(NetSettings& next) {
    bool ok = false;
    const int transfers = maxTransfers_->text().toInt(&ok);
    if (!ok || transfers < kMinTransfers || transfers > kMaxTransfers) {
        QMessageBox::warning(View(), QStringLiteral("警告"),
                             QStringLiteral("同时下载数应为%1到%2之间的整数。").arg(kMinTransfers).arg(kMaxTransfers));
        maxTransfers_->setFocus();
        maxTransfers_->selectAll();
        return false;
    }
    const int rate = maxRate_->text().toInt(&ok);
    if (!ok || rate < 0) {
        QMessageBox::warning(View(), QStringLiteral("警告"), QStringLiteral("限速应为0或正整数（KB/s），0为不限。"));
        maxRate_->setFocus();
        maxRate_->selectAll();
        return false;
    }
    next.MaxTransfers = transfers;
    next.MaxRateKB = rate;
    return true;
}
