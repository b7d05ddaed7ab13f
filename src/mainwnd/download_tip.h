#pragma once
// The tooltip a download event leaves on its row's status cell: why a download failed.
#include <optional>
#include <string>

namespace mainwnd {

// The tip of a failure event (with the number it carries), an empty tip for the event that
// clears it, nothing for every other event.
std::optional<std::wstring> DownloadTip(int event, long long lparam);

}  // namespace mainwnd
