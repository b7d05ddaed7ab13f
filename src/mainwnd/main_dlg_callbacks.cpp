// The three slots of INuvPatchUpdateCallback. Each runs on the worker that calls it, copies
// what the event block holds and posts the screen work to the window's thread; the work
// itself is in the *Event functions, which run there.
#include <cstdio>

#include "download/nuv_patch_download_logic.h"
#include "download/nuv_patch_install_logic.h"
#include "download/patch_file_check.h"
#include "library/nuv_patch_library_logic.h"
#include "mainwnd/download_tip.h"
#include "mainwnd/fill_list.h"
#include "mainwnd/table_text.h"
#include "mainwnd/virire_main_dlg.h"
#include "mainwnd/vul_list_ctrl.h"
#include "patchdb/sync_progress.h"

namespace mainwnd {

// A null block gives zeros. The block's wparam is read as a pointer to DownloadProgress for the
// header and chunk events only; for the others both sizes stay 0.
int CVirireMainDlg::OnDownloadNotify(int event, DownloadEventBlock* block, int lparam) {
    const int tag = block ? block->tag : 0;
    int64_t length = 0, chunk = 0;
    if (block && block->wparam && (event == kDownloadHeader || event == kDownloadChunk)) {
        const auto* progress = reinterpret_cast<const DownloadProgress*>(block->wparam);
        length = progress->contentLength;
        chunk = progress->chunkSize;
    }
    Post([this, event, tag, lparam, length, chunk] { DownloadEvent(event, tag, lparam, length, chunk); });
    return 1;
}

// Serves copies and imports alike, since both run on the install worker. A null block gives zeros
// and an empty reason.
int CVirireMainDlg::OnInstallNotify(int code, InstallEventBlock* block) {
    const int value = block ? block->value : 0;
    const int total = block ? block->total : 0;
    // What a refusal points to is valid during the event only: its text goes with the post.
    std::wstring reason;
    if (block && block->refusal && (code == kImportFileRefused || code == kInstallFileRefused))
        reason = PatchFileFaultText(*block->refusal);
    // For a refused import, value is an index into the logic's refused list, whose name goes in
    // front of the reason. An index out of range leaves the reason without a name.
    if (code == kImportFileRefused) {
        const auto& refused = NuvPatchInstallLogic::Instance().RefusedImports();
        if (value >= 0 && static_cast<size_t>(value) < refused.size())
            reason = refused[static_cast<size_t>(value)].name + L"：" + reason;
    }
    Post([this, code, value, total, reason = std::move(reason)] { InstallEvent(code, value, total, reason); });
    return 0;
}

int CVirireMainDlg::OnSynchronNotify(int code, SyncProgressBlock* block) {
    const int current = block ? block->current : 0;
    const int total = block ? block->total : 0;
    Post([this, code, current, total] { SynchronEvent(code, current, total); });
    return 0;
}

// The tag is the row number that OnBtnStartDownload gave to AddTask, and also the key into
// downloadRows_, where the first use of a tag creates its entry. OnBtnStartDownload also calls
// this directly with the queue's end when no worker could be started.
void CVirireMainDlg::DownloadEvent(int event, int tag, int lparam, int64_t contentLength, int64_t chunk) {
    CVulListCtrl& list = *undownloaded_;
    switch (event) {
        case kDownloadComplete: list.SetStatus(tag, L"下载完成"); break;
        case kDownloadIncomplete: list.SetStatus(tag, L"下载失败"); break;
        case kDownloadHeader:
            list.SetStatus(tag, L"获取文件大小");
            // A new header restarts the count, so bytes from an earlier attempt at the same row do
            // not enter the percentage.
            downloadRows_[tag].received = 0;
            break;
        case kDownloadChunk: {
            int64_t& total = downloadRows_[tag].received;
            total += chunk;
            // Both numbers are taken as 32-bit unsigned, as the status always was; a server
            // that announced no length gets no percentage rather than a division by zero.
            const uint32_t length = static_cast<uint32_t>(contentLength);
            // This leaves the switch only: the row's tip is still updated below.
            if (length == 0) break;
            // The product is taken in 64 bits, because 50,000,000 bytes times 100 no longer fits
            // in 32. With a length of 2000 and 1000 bytes received the row shows 50%.
            const uint64_t percent = uint64_t{static_cast<uint32_t>(total)} * 100 / length;
            list.SetStatus(tag, FormatText(L"%lld%%", static_cast<long long>(percent)));
            break;
        }
        case kDownloadContinue: list.SetStatus(tag, L"正在准备"); break;
        case kDownloadQueueEnded:
            SetText(kIdStartDownload, kStartDownloadText);
            downloadRows_.clear();
            // The flag can be false during a download, because TakeInstallationLock lets the work
            // go on when the lock cannot be made. Only a lock taken for this download is released.
            if (downloadHoldsLock_) installationLock_.Release();
            downloadHoldsLock_ = false;
            downloading_ = false;
            UpdateActions();
            // Returns before the tip update: the end belongs to no row, and the lookup there would
            // create a new entry in the map just cleared.
            return;
        default:
            break;
    }
    // An event without a tip text leaves the tip in column 4 as it was.
    if (auto tip = downloadRows_[tag].OnEvent(event, lparam)) list.SetCellTip(tag, 4, *tip);
}

// What value means depends on the code: a row of the downloaded list for the file events, a
// zero-based position for import progress, and the number of imported patches for the import's
// end.
void CVirireMainDlg::InstallEvent(int code, int value, int total, const std::wstring& reason) {
    switch (code) {
        case kInstallFileStarted: downloaded_->SetStatus(value, L"正在更新"); break;
        case kInstallFileCopied:
            downloaded_->SetStatus(value, L"更新成功");
            // Removes the reason that an earlier refusal may have left on the row.
            downloaded_->SetCellTip(value, 4, L"");
            break;
        case kInstallFileFailed: downloaded_->SetStatus(value, L"更新失败"); break;
        case kInstallFileRefused: downloaded_->SetCellTip(value, 4, reason); break;
        case kInstallEnded:
            // The end of the worker's queue, which an import may have joined.
            if (copyHoldsLock_) installationLock_.Release();
            copyHoldsLock_ = false;
            copying_ = false;
            UpdateActions();
            break;
        case kImportStarted:
            // The copies queued before it are done: the list area shows the import.
            Show(kIdUndownloadedList, false);
            Show(kIdDownloadedList, false);
            SetText(kIdProgressText, L"正在导入");
            Show(kIdProgressText, true);
            break;
        case kImportProgress:
            // The position counts from zero: value 0 with a total of 12 shows 1/12.
            SetText(kIdProgressText, L"正在导入 " + std::to_wstring(value + 1) + L"/" + std::to_wstring(total));
            break;
        case kImportFileRefused: refusedImports_.push_back(reason); break;
        case kImportEnded: ImportEnded(value); break;
        default: break;
    }
}

// Reached through the worker's end event, or directly from OnBtnImport with 0 when the import
// could not start. The lock, the flags and the lists are settled before the message is shown.
void CVirireMainDlg::ImportEnded(int imported) {
    if (importHoldsLock_) installationLock_.Release();
    importHoldsLock_ = false;
    importing_ = false;
    Show(kIdProgressText, false);
    Show(kIdUndownloadedList, !downloadedTab_);
    Show(kIdDownloadedList, downloadedTab_);
    FillList(*downloaded_, NuvPatchInstallLogic::Instance().GetInstallList(), {}, ListTab::Downloaded);
    // The select-all box is reset only while the refilled list is the one on screen.
    if (downloadedTab_) View()->SetItemCheck(kIdSelectAll, false);
    UpdateSelectionCount();
    UpdateActions();
    std::wstring text = FormatText(L"已导入%lld个补丁", static_cast<long long>(imported));
    if (!refusedImports_.empty()) {
        // A folder of damaged files names the first few; the log holds every one.
        constexpr size_t kNamed = 10;
        text += FormatText(L"\n%lld个文件未导入：", static_cast<long long>(refusedImports_.size()));
        // With 13 refusals the text gives the count 13, ten entries and the dots; with exactly ten
        // there are no dots.
        for (size_t i = 0; i < refusedImports_.size() && i < kNamed; ++i) text += L"\n" + refusedImports_[i];
        if (refusedImports_.size() > kNamed) text += L"\n……";
    }
    refusedImports_.clear();
    MessageBox(text, L"提示", false);
}

// Codes that only choose a text leave the switch and set it at the end. The others return early,
// unknown ones too, so text is not null when it is used.
void CVirireMainDlg::SynchronEvent(int code, int current, int total) {
    const wchar_t* text = nullptr;
    switch (code) {
        case kSynDatabaseFailed:
            // Without the database the filter, download, update, import, tab and select-all
            // controls are disabled before the error is shown.
            for (int id : {kIdFilter, kIdStartDownload, kIdStartUpdate, kIdTabUndownloaded, kIdTabDownloaded,
                           kIdSelectAll, kIdImport})
                Enable(id, false, true);
            MessageBox(L"无法访问数据库", L"错误", true);
            return;
        case kSynScDetected: text = L"检测到SC环境"; break;
        case kSynReadingLocal: text = L"正在获取本地全量库……"; break;
        case kSynReadingSmart: text = L"正在获取智能库……"; break;
        case kSynSmartFlagged: text = L"正在同步智能库……"; break;
        case kSynRecordInserted: {
            wchar_t buf[96];
            std::swprintf(buf, 96, L"正在同步到本地库 %d/%d", current, total);
            SetText(kIdProgressText, buf);
            return;
        }
        case kSynProbing: text = L"正在检测网络……"; break;
        case kSynUpdatingFiles: text = L"正在下载数据文件……"; break;
        case kSynReadingDataFile: text = L"正在解析数据文件……"; break;
        case kSynComparing: text = L"正在分析差异……"; break;
        case kSynUnknownResolved: text = L"正在加载补丁……"; break;
        default: return;
    }
    SetText(kIdProgressText, text);
}

}  // namespace mainwnd
