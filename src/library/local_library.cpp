#include "library/local_library.h"

#include <sys/stat.h>
#include <unistd.h>

#include "download/safe_name.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "platform/text.h"
#include "shell/log_writer.h"

namespace library {
namespace {

constexpr char kTag[] = "NuvPatchLibraryLogic::DownLoadFile";
constexpr wchar_t kScheme[] = L"file://";

}  // namespace

// Upper-case letters match too; an address shorter than seven characters compares unequal.
bool IsLocalLibraryUrl(const std::wstring& url) {
    return platform::ToLower(url.substr(0, 7)) == kScheme;
}

std::optional<std::string> ReadLocalLibraryFile(const std::wstring& base, const std::wstring& url, int64_t maxBytes) {
    if (!IsLocalLibraryUrl(base) || url.compare(0, base.size(), base) != 0 || base.size() <= 7) {
        NUV_LOG(kTag, __LINE__, "Refused %s: not below the library folder", platform::WideToAnsi(url).c_str());
        return std::nullopt;
    }
    const std::wstring root = base.substr(7);
    const std::wstring relative = url.substr(base.size());
    const size_t slash = relative.rfind(L'/');
    const std::wstring sub = slash == std::wstring::npos ? std::wstring() : relative.substr(0, slash + 1);
    const std::wstring name = slash == std::wstring::npos ? relative : relative.substr(slash + 1);
    if (root.empty() || root[0] != L'/' || relative.find(L'\\') != std::wstring::npos ||
        !IsSafeRelativePath(platform::WideToUtf8(relative)) || !IsSafeFileName(platform::WideToUtf8(name))) {
        NUV_LOG(kTag, __LINE__, "Refused %s: not below the library folder", platform::WideToAnsi(url).c_str());
        return std::nullopt;
    }
    platform::Folder folder = platform::Folder::OpenBelow(root, sub, false);
    const int fd = folder.IsOpen() ? folder.OpenRegular(name) : -1;
    if (fd < 0) {
        NUV_LOG(kTag, __LINE__, "Cannot read %s: missing, or a link on the way", platform::WideToAnsi(url).c_str());
        return std::nullopt;
    }
    struct stat st {};
    // Checked before reading, so an oversized file is never loaded; exactly maxBytes passes.
    if (fstat(fd, &st) != 0 || st.st_size > maxBytes) {
        close(fd);
        NUV_LOG(kTag, __LINE__, "Refused %s: larger than a library file may be", platform::WideToAnsi(url).c_str());
        return std::nullopt;
    }
    return platform::ReadAndClose(fd);
}

}  // namespace library
