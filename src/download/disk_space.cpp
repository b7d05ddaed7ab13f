/*
 * Decides whether a file fits on a disk and puts a refusal into words. CheckDiskSpace gathers the
 * free space, the sizes and the reserve in a DiskShortage, which the text and log functions then
 * render. The reserve is one atomic value for the whole process, so threads can set and read it
 * without a lock.
 */
#include "download/disk_space.h"

#include <atomic>
#include <cstdio>

#include "platform/text.h"
#include "shell/log_writer.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

std::atomic<uint64_t> g_reserve{static_cast<uint64_t>(kDefaultMinFreeMB) * kMiB};

std::string Format(const char* format, double value) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The reserve is set in MiB: it reads as it was written.
std::string ReserveSize(uint64_t bytes) {
    // 1536 MiB stays "1536 MiB" here, where BinarySize would give "1.5 GiB".
    if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return BinarySize(bytes);
}

}  // namespace

void SetDiskReserve(uint64_t bytes) { g_reserve = bytes; }

uint64_t DiskReserve() { return g_reserve; }

std::optional<DiskShortage> CheckDiskSpace(const platform::Folder& folder, const std::wstring& path, uint64_t file,
                                           uint64_t pending) {
    const std::optional<uint64_t> free = folder.FreeSpace();
    if (!free) return std::nullopt;
    DiskShortage shortage{path, *free, file, pending, DiskReserve()};
    // An exact fit passes: a 512 MiB file with a 1024 MiB reserve needs 1536 MiB, and one byte
    // less free is a shortage.
    if (shortage.Needed() <= *free) return std::nullopt;
    return shortage;
}

std::string BinarySize(uint64_t bytes) {
    const auto value = static_cast<double>(bytes);
    if (bytes >= 1024 * kMiB) return Format("%.1f GiB", value / static_cast<double>(1024 * kMiB));
    // From 10 MiB on the decimal is dropped; just under 1 GiB therefore rounds to "1024 MiB".
    if (bytes >= 10 * kMiB) return Format("%.0f MiB", value / static_cast<double>(kMiB));
    if (bytes >= kMiB) return Format("%.1f MiB", value / static_cast<double>(kMiB));
    if (bytes >= 1024) return Format("%.1f KiB", value / 1024.0);
    return std::to_string(bytes) + " bytes";
}

std::string DiskShortageText(const DiskShortage& s) {
    std::string text = "not enough disk space in " + platform::WideToUtf8(s.folder) + ": " + BinarySize(s.free) +
                       " free, " + BinarySize(s.Needed()) + " needed (file " + BinarySize(s.file);
    if (s.pending > 0) text += " + downloads in progress " + BinarySize(s.pending);
    text += " + reserve " + ReserveSize(s.reserve) + "), " + BinarySize(s.Missing()) + " missing";
    return text;
}

void LogDiskShortage(const char* tag, int line, const DiskShortage& shortage) {
    // The text goes in as an argument, not as the format, so a "%" in a folder name is printed as
    // it is.
    NUV_LOG(tag, line, "%s", platform::WideToAnsi(platform::Utf8ToWide(DiskShortageText(shortage))).c_str());
}
