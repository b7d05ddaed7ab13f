#pragma once
// Room on the disk a patch file goes to. Before a download into KB and before a copy into
// the center's store the file must fit beside what the transfers already running still
// bring, with a reserve left over (setting.ini [Net] "MinFreeMB"): a full disk breaks
// more than the download that fills it (the database, the log, the center itself).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/folder.h"

// What setting.ini [Net] "MinFreeMB" gives when it is missing.
inline constexpr int kDefaultMinFreeMB = 1024;
// The rows' tooltip and the reason the command line gives for a file that did not fit.
inline constexpr wchar_t kDiskShortTip[] = L"磁盘空间不足";

// Bytes to keep free on the disks of KB and of the store; from now on for every check.
void SetDiskReserve(uint64_t bytes);
uint64_t DiskReserve();

// A file that did not fit.
struct DiskShortage {
    std::wstring folder;   // where it was to go
    uint64_t free = 0;     // free space there when it was checked
    uint64_t file = 0;     // the file's size (the catalogue's; 0 when it gives none)
    uint64_t pending = 0;  // what the transfers already running still bring
    uint64_t reserve = 0;
    uint64_t Needed() const { return file + pending + reserve; }
    uint64_t Missing() const { return Needed() > free ? Needed() - free : 0; }
};

// The first file of a run that did not fit, and how many files of the run were not
// fetched or copied for it (that one and every one after it).
struct SpaceRefusal {
    DiskShortage shortage;
    int files = 0;
};

// Whether `file` bytes fit in `folder` (named `path` in the shortage) beside `pending`
// bytes on their way and the reserve. A free space that cannot be read does not hold the
// file back: the write itself then tells whether it fits.
std::optional<DiskShortage> CheckDiskSpace(const platform::Folder& folder, const std::wstring& path, uint64_t file,
                                           uint64_t pending = 0);

// "not enough disk space in /srv/KB/: 1.2 GiB free, 1.5 GiB needed (file 512 MiB +
// reserve 1024 MiB), 307 MiB missing": for the log and the command line.
std::string DiskShortageText(const DiskShortage& shortage);
// The same in the log, under the operation's tag.
void LogDiskShortage(const char* tag, int line, const DiskShortage& shortage);
// 1536 → "1.5 KiB", 512 MiB → "512 MiB", 1.2 GiB → "1.2 GiB".
std::string BinarySize(uint64_t bytes);
