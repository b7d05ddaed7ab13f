#pragma once
// The window's hold on the installation lock that patchdesk-cli's writing commands take:
// while one of the window's workers writes (the opening synchronization, a download run,
// an import, a copy into the store) no CLI run writes, and the other way round. The
// window's own workers share one hold: the lock is taken by the first and released by the
// last.
#include <functional>
#include <mutex>

#include "platform/folder_lock.h"

namespace mainwnd {

class InstallationLock {
public:
    using Outcome = platform::FolderLock::Outcome;

    // Without `wait`, Busy at once when another program holds the lock. With it, polls
    // until the lock is free, after calling `onWait` once (meant for worker threads).
    Outcome Acquire(bool wait, const std::function<void()>& onWait = {});
    void Release();
    bool Held() const;

private:
    mutable std::mutex lock_;
    int holders_ = 0;
    platform::FolderLock folderLock_;
};

// The message shown when another program holds the lock.
inline constexpr wchar_t kInstallationBusyText[] =
    L"另一个程序（例如 patchdesk-cli）正在处理本安装目录，请等它结束后再试。";

}  // namespace mainwnd
