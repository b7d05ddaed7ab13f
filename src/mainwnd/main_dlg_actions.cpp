// The main window's buttons: close, minimise, the two dialogs, download, update, import.
#include <malloc.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "download/net_settings.h"
#include "download/nuv_patch_download_logic.h"
#include "download/nuv_patch_install_logic.h"
#include "mainwnd/dialogs/filter_apply.h"
#include "mainwnd/dialogs/setting_dlg.h"
#include "mainwnd/dialogs/usage_report.h"
#include "mainwnd/fill_list.h"
#include "mainwnd/virire_main_dlg.h"
#include "mainwnd/vul_list_ctrl.h"
#include "shell/log_writer.h"
#include "shell/setting_store.h"

namespace mainwnd {

void CVirireMainDlg::OnBtnClose() {
    // A worker ended by the process would leave its partial file behind: the user is
    // asked, and the workers are stopped in order.
    const wchar_t* question = nullptr;
    if (downloading_) question = L"正在下载补丁，确定要退出吗？";
    else if (copying_ || importing_) question = L"正在更新补丁，确定要退出吗？";
    if (question) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QString::fromStdWString(question),
                        QMessageBox::NoButton, View());
        QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        box.exec();
        if (box.clickedButton() != yes) return;
    }
    Close();
}

void CVirireMainDlg::Close() {
    StopWorkers();
    EndModal(2);
}

void CVirireMainDlg::StopWorkers() {
    // Each raises its end, which reaches the window as posted work and releases the lock.
    NuvPatchDownloadLogic::Instance().Stop();
    NuvPatchInstallLogic::Instance().Stop();
}

void CVirireMainDlg::OnBtnMin() {
    View()->showMinimized();
    // What the working-set trim comes to here: the heap gives its free pages back.
    malloc_trim(0);
}

void CVirireMainDlg::OnBtnSetting() {
    // What the dialog saved reaches the logics at the next download (ApplyNetOptions).
    CSettingDlg dialog;
    dialog.RunModal(View());
}

void CVirireMainDlg::OnBtnFilter() {
    if (RunFilterDialog(View())) RefillUndownloaded();
}

// The same reading of setting.ini as patchdesk-cli's.
void CVirireMainDlg::ApplyNetOptions() { ApplyNetSettings(); }

bool CVirireMainDlg::TakeInstallationLock(bool& held) {
    held = false;
    switch (installationLock_.Acquire(false)) {
        case InstallationLock::Outcome::Taken:
            held = true;
            return true;
        case InstallationLock::Outcome::Busy:
            MessageBox(kInstallationBusyText, L"提示", false);
            return false;
        case InstallationLock::Outcome::Failed:
            break;
    }
    // A lock that cannot be made at all (a read-only folder) does not stop the work: the
    // work fails on its own and says so per row.
    NUV_LOG("CVirireMainDlg::TakeInstallationLock", __LINE__, "%s", "cannot take the installation lock");
    return true;
}

void CVirireMainDlg::OnBtnStartDownload() {
    // Sent before the click is handled, so it carries the time stamps of the earlier clicks.
    ReportUsage();
    ApplyNetOptions();
    NuvPatchDownloadLogic& logic = NuvPatchDownloadLogic::Instance();
    if (!downloading_) {
        if (!opened_ || refilling_ || !TakeInstallationLock(downloadHoldsLock_)) return;
        downloading_ = true;
        NUV_LOG("CVirireMainDlg::OnBtnStartDownload", __LINE__, "%s", "OnBtnStart-----------------------------");
        SetText(kIdStartDownload, kPauseDownloadText);
        UpdateActions();
        for (int i = 0; i < undownloaded_->GetItemCount(); ++i)
            if (undownloaded_->IsTicked(i))
                if (PatchFileRecord* r = undownloaded_->GetItemData(i)) logic.AddTask(r, i);
        if (!logic.Callback() || !logic.Start()) {
            // No worker will raise the end: the window returns to ready at once.
            DownloadEvent(kDownloadQueueEnded, 0, 0, 0, 0);
        }
    } else {
        NUV_LOG("CVirireMainDlg::OnBtnStartDownload", __LINE__, "%s", "OnBtnStop-----------------------------");
        logic.Stop();
    }
    SetUsageTime(kLastUpdateTime);
}

void CVirireMainDlg::OnBtnStartUpdate() {
    // One copy at a time, and none while an import rebuilds the list its rows come from.
    if (!opened_ || copying_ || importing_) return;
    if (!TakeInstallationLock(copyHoldsLock_)) return;
    copying_ = true;
    UpdateActions();
    NuvPatchInstallLogic& logic = NuvPatchInstallLogic::Instance();
    for (int i = 0; i < downloaded_->GetItemCount(); ++i) {
        PatchFileRecord* r = downloaded_->GetItemData(i);
        if (r && downloaded_->IsTicked(i) && !(r->State.load() & kStateInStore)) logic.AddTask(r, i);
    }
    if (!logic.StartInstall()) InstallEvent(kInstallEnded, 0, 0, {});
    SetUsageTime(kLastSynchroTime);
}

void CVirireMainDlg::OnBtnImport() {
    if (!opened_ || importing_) return;
    const QString folder = QFileDialog::getExistingDirectory(View(), QString::fromStdWString(kImportFolderTitle));
    if (folder.isEmpty()) return;
    if (!TakeInstallationLock(importHoldsLock_)) return;
    // Runs on the install worker after the copy in progress, if any; the window stays
    // responsive while it hashes the folder, and nothing rebuilds the lists meanwhile.
    importing_ = true;
    refusedImports_.clear();
    UpdateActions();
    if (!NuvPatchInstallLogic::Instance().StartImport(folder.toStdWString())) ImportEnded(0);
}

}  // namespace mainwnd
