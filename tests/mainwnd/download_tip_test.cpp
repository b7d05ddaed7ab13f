// The tooltips a download leaves on its row: the reasons patchdesk-cli gives, address by
// address, for every event the download logic and the downloader raise.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "download/download_callback.h"
#include "download/nuv_patch_download_logic.h"
#include "mainwnd/download_tip.h"
#include "patchdb/result_codes.h"

namespace {

using mainwnd::DownloadRowTip;

// One event on a fresh row (after its first attempt started): the tip it leaves.
std::optional<std::wstring> TipOf(int event, int lparam) {
    DownloadRowTip row;
    row.OnEvent(kDownloadContinue, 0);
    return row.OnEvent(event, lparam);
}

TEST(DownloadRowTip, EveryEventTellsWhatTheCommandLineTells) {
    struct Case {
        int event;
        int lparam;
        std::optional<std::wstring> tip;  // nullopt: the tip stays as it is
    };
    const Case cases[] = {
        {kDownloadComplete, 0, L""},
        {kDownloadIncomplete, 0, std::nullopt},
        {kDownloadHeader, 0, std::nullopt},
        {kDownloadChunk, 0, std::nullopt},
        {kDownloadContinue, 0, std::nullopt},
        {kDownloadInitFailed, 0, std::nullopt},
        {kDownloadHeaderBegin, 0, std::nullopt},
        {kDownloadFirstHeader, 0, std::nullopt},
        {kDownloadNotStored, 28, L"无法存入KB文件夹：No space left on device"},
        {kDownloadBodyIncomplete, 0, L"服务器返回了空文件"},
        {kDownloadBodyIncomplete, 512, L"内容不完整，只收到 512 字节"},
        {kDownloadNameRefused, 0, L"目录中的文件名不可用"},
        {kDownloadNotRecorded, patchdb::kResultFileNotFound, L"已下载，但找不到补丁数据库，未记为已下载"},
        {kDownloadNotRecorded, 5, L"已下载，但补丁数据库无法写入（只读或已损坏？），未记为已下载"},
        {kDownloadStreamStart, 0, L""},
        {kDownloadOpenFailed, 13, L"无法写入文件：Permission denied"},
        {kDownloadTransferFailed, 6, L"传输错误 6：Couldn't resolve host name"},
        {kDownloadTransferFailed, 404, L"HTTP状态码 404"},
        {kDownloadUrlRejected, 0, L"Url解析错误"},
        {kDownloadDiskFull, 0, L"磁盘已满"},
        {kDownloadAccessDenied, 0, L"介质受写入保护"},
        {kDownloadNameTooLong, 0, L"文件名或扩展名太长"},
        {kDownloadRetry, 0, std::nullopt},
        {kDownloadQueueEnded, 0, std::nullopt},
        {kDownloadDigestMismatch, 0, L"文件校验失败"},
        {kDownloadSignatureInvalid, 0, L"签名校验失败"},
        {kDownloadSizeMismatch, 0, L"大小与目录不符"},
        {kDownloadNoSpace, 0, L"磁盘空间不足"},
    };
    for (const Case& c : cases) EXPECT_EQ(TipOf(c.event, c.lparam), c.tip) << c.event << " " << c.lparam;
    // Every number from 0 to 40 is either in the table or gives no tip.
    for (int event = 0; event <= 40; ++event) {
        bool listed = false;
        for (const Case& c : cases) listed = listed || c.event == event;
        if (!listed) {
            EXPECT_EQ(TipOf(event, 0), std::nullopt) << event;
        }
    }
}

TEST(DownloadRowTip, NamesEachAddressWhenTheMirrorWasTriedToo) {
    DownloadRowTip row;
    row.OnEvent(kDownloadContinue, 0);
    EXPECT_EQ(row.OnEvent(kDownloadTransferFailed, 6), L"传输错误 6：Couldn't resolve host name");
    row.OnEvent(kDownloadIncomplete, 0);
    row.OnEvent(kDownloadContinue, 0);
    EXPECT_EQ(row.OnEvent(kDownloadTransferFailed, 404), L"目录地址：传输错误 6：Couldn't resolve host name；镜像：HTTP状态码 404");

    // The mirror delivers a file that fails its check: both reasons stay.
    DownloadRowTip checked;
    checked.OnEvent(kDownloadContinue, 0);
    checked.OnEvent(kDownloadTransferFailed, 404);
    checked.OnEvent(kDownloadContinue, 0);
    EXPECT_EQ(checked.OnEvent(kDownloadComplete, 0), L"");
    EXPECT_EQ(checked.OnEvent(kDownloadDigestMismatch, 0), L"目录地址：HTTP状态码 404；镜像：文件校验失败");
}

}  // namespace
