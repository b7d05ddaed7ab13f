/*
 * Shares one folder lock among the workers of this process by counting them: the first Acquire
 * takes it, later ones just raise holders_, and the Release that brings the count to zero gives it
 * back. The mutex guards the count and the folder lock together. Each Taken needs exactly one
 * Release; Busy and other outcomes need none.
 */
#include "mainwnd/installation_lock.h"

#include <chrono>
#include <thread>

#include "platform/data_folder.h"
#include "platform/files.h"

namespace mainwnd {

InstallationLock::Outcome InstallationLock::Acquire(bool wait, const std::function<void()>& onWait) {
    bool told = false;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (holders_ > 0) {
                ++holders_;
                return Outcome::Taken;
            }
            // Never waits inside the mutex: the window's thread may ask meanwhile.
            const Outcome r = folderLock_.Take(platform::DataDir(), false);
            if (r == Outcome::Taken) ++holders_;
            if (r != Outcome::Busy || !wait) return r;
        }
        // Called outside the mutex, so the callback may use Held without a deadlock.
        if (!told && onWait) onWait();
        told = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

void InstallationLock::Release() {
    std::lock_guard<std::mutex> guard(lock_);
    // A Release without a holder is ignored, which keeps the count from going below zero.
    if (holders_ == 0) return;
    if (--holders_ == 0) folderLock_.Release();
}

bool InstallationLock::Held() const {
    std::lock_guard<std::mutex> guard(lock_);
    return holders_ > 0;
}

}  // namespace mainwnd
