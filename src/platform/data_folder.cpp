#include "platform/data_folder.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/files.h"
#include "platform/text.h"

#ifndef PATCHDESK_DATA_DIR
#define PATCHDESK_DATA_DIR ""
#endif

namespace platform {
namespace {

std::mutex g_lock;
std::wstring g_dataDir;  // empty: the program's own folder

std::wstring InstalledDataDir() { return WithTrailingSlash(Utf8ToWide(PATCHDESK_DATA_DIR)); }

// The umask is read once, at the first call, before any worker can create a file: reading it
// means setting it.
mode_t ProcessUmask() {
    static const mode_t mask = [] {
        const mode_t m = umask(022);
        umask(m);
        return m;
    }();
    return mask;
}

std::atomic<bool> g_shared{false};

}  // namespace

bool HasInstalledDataDir() { return PATCHDESK_DATA_DIR[0] != '\0'; }

std::wstring DataDir() {
    if (HasInstalledDataDir()) return InstalledDataDir();
    std::lock_guard<std::mutex> guard(g_lock);
    return g_dataDir.empty() ? ModuleDir() : g_dataDir;
}

std::wstring ProgramDataDir(const std::wstring& sub) {
    return HasInstalledDataDir() ? InstalledDataDir() + sub : ModuleDir();
}

void SetDataDir(const std::wstring& dir) {
    if (HasInstalledDataDir()) return;
    std::lock_guard<std::mutex> guard(g_lock);
    g_dataDir = WithTrailingSlash(dir);
}

Folder OpenFolderOf(const std::wstring& path, std::wstring* name) {
    const size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos) {
        errno = EINVAL;
        return Folder();
    }
    *name = path.substr(slash + 1);
    const std::wstring folder = path.substr(0, slash + 1);
    const std::wstring root = DataDir();
    if (!root.empty() && folder.starts_with(root)) return Folder::OpenBelow(root, folder.substr(root.size()), false);
    return Folder::Open(folder);
}

void ShareDataWithGroup() {
    if (!HasInstalledDataDir()) return;
    const mode_t mask = ProcessUmask();
    // Group members may read and write what the programs make; others get what the umask allows.
    if (mask & 0070) umask(mask & ~static_cast<mode_t>(0070));
    g_shared = true;
}

namespace {
// The umask new files and folders meet: the process's, without its group bits once shared.
mode_t CreationMask() { return g_shared ? ProcessUmask() & ~static_cast<mode_t>(0070) : ProcessUmask(); }
}  // namespace

mode_t NewFileMode() { return 0666 & ~CreationMask(); }

mode_t ReplacementMode(mode_t kept) {
    kept &= 07777;
    return g_shared && (kept & 0040) ? kept | 0020 : kept;
}

mode_t NewFolderMode() { return 0777 & ~CreationMask(); }

}  // namespace platform
