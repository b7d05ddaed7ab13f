#include "mainwnd/virire_main_dlg.h"

#include <algorithm>
#include <chrono>
#include <string>

#include <QIcon>
#include <QMessageBox>

#include "library/nuv_patch_library_logic.h"
#include "download/nuv_patch_download_logic.h"
#include "download/nuv_patch_install_logic.h"
#include "mainwnd/fill_list.h"
#include "mainwnd/table_text.h"
#include "mainwnd/vul_list_ctrl.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_views.h"
#include "platform/text.h"
#include "shell/nuv_global_config.h"
#include "skin/host/bk_post.h"
#include "skin/richtext/bk_rich_text.h"

namespace mainwnd {

namespace {
constexpr int kLayerId = 101;
constexpr int kSyncDatabaseFailed = 5;
}  // namespace

CVirireMainDlg::CVirireMainDlg() : CBkDialogImpl(kLayerId), poster_(std::make_unique<QObject>()) {
    // The main window has no shadow window: it is the application's one top-level window.
    SetShadowEnabled(false);
    skin::BkNotifyTable& t = NotifyTable();
    t.OnClick(2, [this] { OnBtnClose(); });
    t.OnClick(kIdClose, [this] { OnBtnClose(); });
    t.OnClick(kIdMinimize, [this] { OnBtnMin(); });
    t.OnClick(kIdSettings, [this] { OnBtnSetting(); });
    t.OnClick(kIdFilter, [this] { OnBtnFilter(); });
    t.OnClick(kIdTabUndownloaded, [this] { OnTabUndownload(); });
    t.OnClick(kIdTabDownloaded, [this] { OnTabDownloaded(); });
    t.OnClick(kIdSelectAll, [this] { OnCheckSelectAll(); });
    t.OnClick(kIdStartDownload, [this] { OnBtnStartDownload(); });
    t.OnClick(kIdImport, [this] { OnBtnImport(); });
    t.OnClick(kIdStartUpdate, [this] { OnBtnStartUpdate(); });
}

CVirireMainDlg::~CVirireMainDlg() {
    // Once these return no worker is inside a callback of this window, and none calls it.
    NuvPatchLibraryLogic::Instance().SetCallback(nullptr);
    NuvPatchInstallLogic::Instance().SetCallback(nullptr);
    NuvPatchDownloadLogic::Instance().SetCallback(nullptr);
    // A refill being prepared posts its rows, and so does the opening's last step (the index
    // by file name, a fraction of a second): they end before what they post to goes.
    if (refill_.joinable()) refill_.join();
    if (opening_.joinable() && openingIndexing_) opening_.join();
    // Work posted by a worker still on its way is dropped with its context.
    poster_.reset();
    if (opening_.joinable()) {
        if (openingDone_) opening_.join();
        else opening_.detach();  // the synchronization ends with the process, as downloads do
    }
}

bool CVirireMainDlg::OnInitDialog() {
    skin::CBkDialogView* view = View();
    view->setWindowIcon(QIcon(QStringLiteral(":/skinres/128.ico")));
    view->setWindowTitle(QString::fromStdWString(TableString(1000)));

    undownloaded_ = new CVulListCtrl(view, kIdUndownloadedList);
    downloaded_ = new CVulListCtrl(view, kIdDownloadedList);
    for (CVulListCtrl* list : {undownloaded_, downloaded_}) {
        list->hide();
        list->onSelectionChanged = [this] { UpdateSelectionCount(); };
    }

    NuvGlobalConfig::Instance().Initialize();
    NuvPatchLibraryLogic::Instance().SetCallback(this);
    NuvPatchInstallLogic::Instance().SetCallback(this);
    NuvPatchDownloadLogic::Instance().SetCallback(this);

    ShowOpening();
    opening_ = std::thread([this] { OpeningThread(); });
    return true;
}

void CVirireMainDlg::Post(std::function<void()> fn) { skin::PostToWindow(poster_.get(), std::move(fn)); }

void CVirireMainDlg::ShowOpening() {
    SetTabLook(true);
    Show(kIdUndownloadedList, false);
    Show(kIdDownloadedList, false);
    Show(kIdProgressText, true);
    Show(kIdStartDownload, false);
    Show(kIdStartUpdate, false);
    // The import reads and writes the catalogue the opening is rebuilding.
    for (int id : {kIdTabUndownloaded, kIdTabDownloaded, kIdFilter, kIdSelectAll, kIdImport}) Enable(id, false);
}

void CVirireMainDlg::OpeningThread() {
    const auto waitEnds = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    // When no other program writes the installation, the catalogue is read during the wait,
    // under the lock that the synchronization then keeps, so that no other program changes
    // it in between; what the synchronization changes is read afresh.
    bool held = installationLock_.Acquire(false) == InstallationLock::Outcome::Taken;
    if (held && !patchdb::ReadPatchListAhead()) {
        installationLock_.Release();  // nothing read: the lock is taken after the wait, as always
        held = false;
    }
    std::this_thread::sleep_until(waitEnds);
    ApplyNetOptions();
    // A patchdesk-cli run that writes the installation is waited for: the catalogue it
    // writes is the one this window is about to show.
    if (!held)
        installationLock_.Acquire(true, [this] {
            Post([this] { SetText(kIdProgressText, L"正在等待另一个程序结束……"); });
        });
    const int result = NuvPatchLibraryLogic::Instance().MainSynchron();
    // Read here when the synchronization did not, not on the window's thread.
    patchdb::TakePatchListReadAhead();
    installationLock_.Release();
    // The views and the rows are made here too: at a million records they take longer than
    // the window's thread may be kept from its events.
    auto fill = std::make_shared<PreparedFill>();
    if (result != kSyncDatabaseFailed) *fill = PrepareUndownloaded();
    Post([this, result, fill] { ShowOpened(result, fill); });
    // The downloaded tab finds its patches by file name: the index of a million names takes
    // longer than a click may keep the window waiting, so the tab is offered once it is made.
    if (result != kSyncDatabaseFailed) {
        openingIndexing_ = true;
        NuvPatchInstallLogic::Instance().FileNames().Refresh();
        Post([this] {
            fileNamesReady_ = true;
            UpdateActions();
        });
    }
    openingDone_ = true;
}

void CVirireMainDlg::ShowOpened(int syncResult, const std::shared_ptr<PreparedFill>& fill) {
    // The error box has been shown by status 4: everything stays disabled.
    if (syncResult == kSyncDatabaseFailed) return;
    Show(kIdUndownloadedList, true);
    Show(kIdDownloadedList, false);
    Show(kIdProgressText, false);
    Show(kIdStartDownload, true);
    Show(kIdStartUpdate, false);
    opened_ = true;
    UpdateActions();
    for (int id : {kIdStartDownload, kIdStartUpdate}) View()->RedrawElement(View()->FindElement(id));
    ApplyUndownloaded(std::move(*fill));
}

void CVirireMainDlg::UpdateActions() {
    const bool lists = opened_ && !importing_ && !refilling_;
    for (int id : {kIdTabUndownloaded, kIdSelectAll, kIdImport}) Enable(id, lists, true);
    Enable(kIdTabDownloaded, lists && fileNamesReady_, true);
    Enable(kIdFilter, lists && !downloading_, true);
    Enable(kIdStartUpdate, lists && !copying_ && !NuvPatchInstallLogic::PatchStore().empty(), true);
    // A download names its rows by their places in the list a refill is about to replace.
    if (opened_) Enable(kIdStartDownload, downloading_ || !refilling_, true);
}

PreparedFill CVirireMainDlg::PrepareUndownloaded() {
    const PatchFileRefs& filtered = patchdb::GetFilteredView();
    // The unfiltered view only tells why a list is empty.
    return PrepareFill(filtered, filtered.empty() ? patchdb::GetUndownloadedView() : filtered, ListTab::Undownloaded);
}

void CVirireMainDlg::ApplyUndownloaded(PreparedFill fill) {
    ApplyFill(*undownloaded_, std::move(fill));
    View()->SetItemCheck(kIdSelectAll, false);
    UpdateSelectionCount();
}

void CVirireMainDlg::RefillUndownloaded() {
    if (refilling_) return;
    refilling_ = true;
    UpdateActions();
    if (refill_.joinable()) refill_.join();  // the last one has posted its rows already
    refill_ = std::thread([this] {
        auto fill = std::make_shared<PreparedFill>(PrepareUndownloaded());
        Post([this, fill] {
            refilling_ = false;
            ApplyUndownloaded(std::move(*fill));
            UpdateActions();
        });
    });
}

void CVirireMainDlg::SetTabLook(bool undownloaded) {
    skin::CBkDialogView* v = View();
    v->SetItemAttribute(kIdTabUndownloaded, "skin", undownloaded ? "patch_undownload1_btn" : "patch_undownload0_btn");
    v->SetItemAttribute(kIdTabUndownloaded, "crtext", undownloaded ? "ffffff" : "696969");
    v->SetItemAttribute(kIdTabDownloaded, "skin", undownloaded ? "patch_downloaded0_btn" : "patch_downloaded1_btn");
    v->SetItemAttribute(kIdTabDownloaded, "crtext", undownloaded ? "696969" : "ffffff");
}

void CVirireMainDlg::OnTabUndownload() {
    downloadedTab_ = false;
    SetTabLook(true);
    Show(kIdUndownloadedList, true);
    Show(kIdDownloadedList, false);
    Show(kIdFilter, true);
    Show(kIdStartUpdate, false);
    Show(kIdImport, false);
    UpdateSelectionCount();
}

void CVirireMainDlg::OnTabDownloaded() {
    downloadedTab_ = true;
    SetTabLook(false);
    Show(kIdUndownloadedList, false);
    Show(kIdDownloadedList, true);
    Show(kIdFilter, false);
    // Lies on top of the download button, which stays shown underneath.
    Show(kIdStartUpdate, true);
    Show(kIdImport, true);
    UpdateActions();
    // While a copy runs its rows keep their places: the events name them by row.
    if (!copying_) FillList(*downloaded_, NuvPatchInstallLogic::Instance().GetInstallList(), {}, ListTab::Downloaded);
    UpdateSelectionCount();
}

CVulListCtrl* CVirireMainDlg::VisibleList() const { return downloadedTab_ ? downloaded_ : undownloaded_; }

void CVirireMainDlg::OnCheckSelectAll() {
    CVulListCtrl* list = VisibleList();
    if (View()->GetItemCheck(kIdSelectAll)) list->CheckAll();
    else list->UncheckAll();
    UpdateSelectionCount();
}

void CVirireMainDlg::UpdateSelectionCount() {
    const CVulListCtrl* list = VisibleList();
    int ticked = 0, records = 0;
    for (int i = 0; i < list->GetItemCount(); ++i) {
        if (list->IsTicked(i)) ++ticked;
        if (list->GetItemData(i)) ++records;
    }
    // The count's 100 pixels hold four digits on one line; a larger count takes room to the
    // left, its right edge staying at the button, rather than wrapping "个补丁" out of sight.
    const int digits = static_cast<int>(std::to_string(ticked).size());
    const int width = 100 + std::max(0, digits - 4) * 10;
    if (width != selectionCountWidth_) {
        View()->SetItemAttribute(kIdSelectionCount, "pos", std::to_string(500 - width) + ",12,500,40");
        selectionCountWidth_ = width;
    }
    if (auto* text = dynamic_cast<skin::CBkRichText*>(View()->FindElement(kIdSelectionCount)))
        text->SetMarkup(platform::WideToUtf8(TableStringWithCount(9080, ticked)));
    if (records != 0) View()->SetItemCheck(kIdSelectAll, records == ticked);
}

void CVirireMainDlg::Activate() {
    skin::CBkDialogView* view = View();
    if (!view) return;
    if (view->isMinimized()) view->showNormal();
    view->show();
    view->raise();
    view->activateWindow();
}

// --- element helpers ----------------------------------------------------------------------

void CVirireMainDlg::Show(int id, bool show) { View()->SetItemVisible(id, show); }

void CVirireMainDlg::Enable(int id, bool enable, bool redraw) {
    View()->EnableItem(id, enable);
    if (redraw) View()->RedrawElement(View()->FindElement(id));
}

void CVirireMainDlg::SetText(int id, const std::wstring& text) { View()->SetItemText(id, text); }

std::wstring CVirireMainDlg::Text(int id) {
    skin::CBkWindow* e = View()->FindElement(id);
    return e ? e->InnerText() : std::wstring();
}

void CVirireMainDlg::MessageBox(const std::wstring& text, const std::wstring& caption, bool error) {
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon, QString::fromStdWString(caption),
                    QString::fromStdWString(text), QMessageBox::Ok, View());
    box.exec();
}

}  // namespace mainwnd
