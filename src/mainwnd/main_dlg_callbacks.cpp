// The three slots of INuvPatchUpdateCallback. Each runs on the worker that calls it, copies
// what the event block holds and posts the screen work to the window's thread; the work
// itself is in the *Event functions, which run there.
#include <cstdio>

#include "download/nuv_patch_download_logic.h"
#include "download/nuv_patch_install_logic.h"
#include "library/nuv_patch_library_logic.h"
#include "mainwnd/download_tip.h"
#include "mainwnd/table_text.h"
#include "mainwnd/virire_main_dlg.h"
#include "mainwnd/vul_list_ctrl.h"
#include "patchdb/sync_progress.h"

namespace mainwnd {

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

int CVirireMainDlg::OnInstallNotify(int code, InstallEventBlock* block) {
    const int value = block ? block->value : 0;
    Post([this, code, value] { InstallEvent(code, value); });
    return 0;
}

int CVirireMainDlg::OnSynchronNotify(int code, SyncProgressBlock* block) {
    const int current = block ? block->current : 0;
    const int total = block ? block->total : 0;
    Post([this, code, current, total] { SynchronEvent(code, current, total); });
    return 0;
}

void CVirireMainDlg::DownloadEvent(int event, int tag, int lparam, int64_t contentLength, int64_t chunk) {
    CVulListCtrl& list = *undownloaded_;
    switch (event) {
        case kDownloadComplete: list.SetStatus(tag, L"下载完成"); break;
        case kDownloadIncomplete: list.SetStatus(tag, L"下载失败"); break;
        case kDownloadHeader:
            list.SetStatus(tag, L"获取文件大小");
            totals_[tag] = 0;
            break;
        case kDownloadChunk: {
            int64_t& total = totals_[tag];
            total += chunk;
            // Both numbers are taken as 32-bit unsigned, as the status always was; a server
            // that announced no length gets no percentage rather than a division by zero.
            const uint32_t length = static_cast<uint32_t>(contentLength);
            if (length == 0) break;
            const uint64_t percent = uint64_t{static_cast<uint32_t>(total)} * 100 / length;
            list.SetStatus(tag, FormatText(L"%lld%%", static_cast<long long>(percent)));
            break;
        }
        case kDownloadContinue: list.SetStatus(tag, L"正在准备"); break;
        case kDownloadQueueEnded:
            SetText(kIdStartDownload, kStartDownloadText);
            Enable(kIdFilter, true, true);
            totals_.clear();
            if (downloadHoldsLock_) installationLock_.Release();
            downloadHoldsLock_ = false;
            break;
        default:
            if (auto tip = DownloadTip(event, lparam)) list.SetCellTip(tag, 4, *tip);
            break;
    }
}

void CVirireMainDlg::InstallEvent(int code, int value) {
    switch (code) {
        case kInstallFileStarted: downloaded_->SetStatus(value, L"正在更新"); break;
        case kInstallFileCopied: downloaded_->SetStatus(value, L"更新成功"); break;
        case kInstallFileFailed: downloaded_->SetStatus(value, L"更新失败"); break;
        case kInstallEnded:
            Enable(kIdStartUpdate, true, true);
            if (installHoldsLock_) installationLock_.Release();
            installHoldsLock_ = false;
            break;
        case kImportEnded: MessageBox(FormatText(L"已导入%lld个补丁", static_cast<long long>(value)), L"提示", false); break;
        default: break;
    }
}

void CVirireMainDlg::SynchronEvent(int code, int current, int total) {
    const wchar_t* text = nullptr;
    switch (code) {
        case kSynDatabaseFailed:
            for (int id : {kIdFilter, kIdStartDownload, kIdStartUpdate, kIdTabUndownloaded, kIdTabDownloaded,
                           kIdSelectAll})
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
