/*
 * Maps synchronization status codes to the user's texts and tells which of them count towards a
 * total.
 */
#include "library/sync_status_text.h"

#include <cwchar>

#include "library/nuv_patch_library_logic.h"

std::wstring SynchronStatusText(int code, const SyncProgressBlock* block) {
    switch (code) {
        case kSynDatabaseFailed: return L"无法访问数据库";
        case kSynScDetected: return L"检测到SC环境";
        case kSynReadingLocal: return L"正在获取本地全量库……";
        case kSynReadingSmart: return L"正在获取智能库……";
        case kSynSmartFlagged: return L"正在同步智能库……";
        case kSynRecordInserted: {
            wchar_t text[64];
            // Without a block the text shows 0/0; with current 3 and total 20 it shows 3/20. Two
            // ints of 11 characters each bring the text to 33 wide characters with its terminator,
            // within the 64.
            std::swprintf(text, 64, L"正在同步到本地库 %d/%d", block ? block->current : 0, block ? block->total : 0);
            return text;
        }
        case kSynProbing: return L"正在检测网络……";
        case kSynUpdatingFiles: return L"正在下载数据文件……";
        case kSynReadingDataFile: return L"正在解析数据文件……";
        case kSynComparing: return L"正在分析差异……";
        case kSynUnknownResolved: return L"正在加载补丁……";
        default: return {};
    }
}

bool IsCountedStatus(int code) {
    return code == kSynRecordInserted || code == kSynReadingDataFile || code == kSynUnknownResolved;
}
