// The main window's buttons: close, minimise, the two dialogs, download, update, import.
#include <malloc.h>

#include <QFileDialog>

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

void CVirireMainDlg::OnBtnClose() { EndModal(2); }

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

bool CVirireMainDlg::TakeInstallationLock() {
    switch (installationLock_.Acquire(false)) {
        case InstallationLock::Outcome::Taken:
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
    if (Text(kIdStartDownload) == kStartDownloadText) {
        if (!TakeInstallationLock()) return;
        downloadHoldsLock_ = true;
        NUV_LOG("CVirireMainDlg::OnBtnStartDownload", __LINE__, "%s", "OnBtnStart-----------------------------");
        SetText(kIdStartDownload, kPauseDownloadText);
        Enable(kIdFilter, false, true);
        for (int i = 0; i < undownloaded_->GetItemCount(); ++i)
            if (undownloaded_->IsTicked(i))
                if (PatchFileRecord* r = undownloaded_->GetItemData(i)) logic.AddTask(r, i);
        if (logic.Callback() && !logic.Start()) {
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
    if (!TakeInstallationLock()) return;
    installHoldsLock_ = true;
    Enable(kIdStartUpdate, false, true);
    NuvPatchInstallLogic& logic = NuvPatchInstallLogic::Instance();
    for (int i = 0; i < downloaded_->GetItemCount(); ++i) {
        PatchFileRecord* r = downloaded_->GetItemData(i);
        if (r && downloaded_->IsTicked(i) && !(r->State.load() & kStateInStore)) logic.AddTask(r, i);
    }
    if (!logic.StartInstall()) InstallEvent(kInstallEnded, 0);
    SetUsageTime(kLastSynchroTime);
}

void CVirireMainDlg::OnBtnImport() {
    const QString folder = QFileDialog::getExistingDirectory(View(), QString::fromStdWString(kImportFolderTitle));
    if (folder.isEmpty()) return;
    if (!TakeInstallationLock()) return;
    NuvPatchInstallLogic& logic = NuvPatchInstallLogic::Instance();
    logic.ImportPatch(folder.toStdWString());
    installationLock_.Release();
    FillList(*downloaded_, logic.GetInstallList(), {}, ListTab::Downloaded);
    View()->SetItemCheck(kIdSelectAll, false);
    UpdateSelectionCount();
}

}  // namespace mainwnd
