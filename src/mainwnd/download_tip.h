#pragma once
// What one row of a download run shows in its status cell's tooltip: why the file failed,
// address by address, in the words of patchdesk-cli's closing line.
#include <cstdint>
#include <optional>
#include <string>

namespace mainwnd {

class DownloadRowTip {
public:
    // The tip the event leaves on the row: an empty one clears it; nothing when the event
    // changes none.
    std::optional<std::wstring> OnEvent(int event, int lparam);

    // Bytes received in the current attempt, for the percentage.
    int64_t received = 0;

private:
    int attempts_ = 0;
    std::wstring reasons_[2];  // the catalogue's address, the mirror's
};

}  // namespace mainwnd
