#pragma once
// One lock per installation folder, shared by every process that writes there (patchdesk's
// workers, every writing patchdesk-cli command): two syncs or two downloads at once would
// double the catalogue or interleave the bytes of one file. The lock is a file lock on a
// file in the folder, so the system releases it when its holder ends, however it ends.
#include <functional>
#include <string>

namespace platform {

class FolderLock {
public:
    enum class Outcome { Taken, Busy, Failed };
    static constexpr wchar_t kDefaultName[] = L"Patchdesk.lock";

    FolderLock() = default;
    ~FolderLock() { Release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock of `dir`. Held by another process (or another FolderLock): with `wait`
    // waits for it, after calling `onWait` once so the caller can say why it waits; without,
    // Busy at once. Failed (errno set) when the lock file cannot be made or opened, for
    // instance when a link stands in its place.
    Outcome Take(const std::wstring& dir, bool wait, const std::function<void()>& onWait = {},
                 const std::wstring& name = kDefaultName);
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace platform
