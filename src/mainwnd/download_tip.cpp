#include "mainwnd/download_tip.h"

#include "download/download_callback.h"
#include "download/download_reasons.h"

namespace mainwnd {

std::optional<std::wstring> DownloadRowTip::OnEvent(int event, int lparam) {
    switch (event) {
        case kDownloadContinue:
            // Before every attempt: the second one is the mirror's.
            ++attempts_;
            return std::nullopt;
        case kDownloadStreamStart:
        case kDownloadComplete:
            // A whole file leaves no tip, unless a check of the download logic follows.
            return std::wstring();
        default:
            break;
    }
    std::wstring reason = DownloadFailureReason(event, lparam);
    if (reason.empty()) return std::nullopt;
    reasons_[attempts_ > 1 ? 1 : 0] = std::move(reason);
    return JoinAddressReasons(reasons_[0], reasons_[1]);
}

}  // namespace mainwnd
