/*
 * Turns a download event and its lparam into the reason shown to the user, and joins the reasons
 * of two addresses. What lparam means depends on the event: a status, a byte count, an errno or a
 * database result. An empty string stands for no reason in both functions.
 */
#include "download/download_reasons.h"

#include <cstring>

#include "download/disk_space.h"
#include "download/download_callback.h"
#include "download/v_http_download.h"
#include "patchdb/result_codes.h"
#include "platform/text.h"

namespace {

// strerror may reuse its buffer, so the text is converted into a string of its own at once.
std::wstring SystemError(int error) { return platform::Utf8ToWide(std::strerror(error)); }

}  // namespace

std::wstring DownloadFailureReason(int event, int lparam) {
    switch (event) {
        case kDownloadTransferFailed:
            // Below 100 a libcurl result, from 100 on an HTTP status.
            if (lparam >= 100) return L"HTTP状态码 " + std::to_wstring(lparam);
            return L"传输错误 " + std::to_wstring(lparam) + L"：" + platform::Utf8ToWide(VHttpDownload::TransferErrorText(lparam));
        case kDownloadBodyIncomplete:
            if (lparam == 0) return L"服务器返回了空文件";
            return L"内容不完整，只收到 " + std::to_wstring(lparam) + L" 字节";
        case kDownloadOpenFailed: return L"无法写入文件：" + SystemError(lparam);
        case kDownloadUrlRejected: return L"Url解析错误";
        case kDownloadDiskFull: return L"磁盘已满";
        case kDownloadAccessDenied: return L"介质受写入保护";
        case kDownloadNameTooLong: return L"文件名或扩展名太长";
        case kDownloadNameRefused: return L"目录中的文件名不可用";
        case kDownloadDigestMismatch: return kDownloadDigestMismatchTip;
        case kDownloadSizeMismatch: return L"大小与目录不符";
        case kDownloadNoSpace: return kDiskShortTip;
        case kDownloadSignatureInvalid: return kDownloadSignatureInvalidTip;
        case kDownloadNotStored: return L"无法存入KB文件夹：" + SystemError(lparam);
        case kDownloadNotRecorded:
            // Only a missing database is told apart; every other result gets the wording for one
            // that cannot be written.
            return lparam == patchdb::kResultFileNotFound ? L"已下载，但找不到补丁数据库，未记为已下载"
                                              : L"已下载，但补丁数据库无法写入（只读或已损坏？），未记为已下载";
        default: return {};
    }
}

std::wstring JoinAddressReasons(const std::wstring& catalogue, const std::wstring& mirror) {
    // A lone catalogue reason stays unlabelled. With a mirror reason but no catalogue reason, the
    // first part reads "目录地址：失败".
    if (mirror.empty()) return catalogue;
    return L"目录地址：" + (catalogue.empty() ? L"失败" : catalogue) + L"；镜像：" + mirror;
}
