#include "mainwnd/download_tip.h"

#include <cstdio>

#include "download/download_callback.h"
#include "mainwnd/table_text.h"

namespace mainwnd {

namespace {

// Events 19-22 come from the download logic itself; the others from the downloader.
const wchar_t* TipFormat(int event) {
    switch (event) {
        case kDownloadNotStored: return L"无法保存到补丁目录，错误码：%lld";
        case kDownloadBodyIncomplete: return L"文件内容不完整，只收到%lld字节";
        case kDownloadNameRefused: return L"补丁文件名无效";
        case kDownloadNotRecorded: return L"已下载，但无法记录到数据库（错误码：%lld）";
        case kDownloadOpenFailed: return L"Windows错误码：%lld";
        case kDownloadTransferFailed: return L"Curl错误码：%lld";
        case kDownloadUrlRejected: return L"Url解析错误";
        case kDownloadDiskFull: return L"磁盘已满";
        case kDownloadAccessDenied: return L"介质受写入保护";
        case kDownloadNameTooLong: return L"文件名或扩展名太长";
        default: return nullptr;
    }
}

}  // namespace

std::optional<std::wstring> DownloadTip(int event, long long lparam) {
    if (event == kDownloadStreamStart) return std::wstring();
    const wchar_t* format = TipFormat(event);
    if (!format) return std::nullopt;
    return FormatText(format, lparam);
}

}  // namespace mainwnd
