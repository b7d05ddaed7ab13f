#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/data_folder.h"
#include "platform/files.h"
#include "platform/folder.h"

namespace platform {

FolderLock::Outcome FolderLock::Take(const std::wstring& dir, bool wait, const std::function<void()>& onWait,
                                     const std::wstring& name) {
    Release();
    Folder folder = Folder::Open(dir);
    if (!folder.IsOpen()) return Outcome::Failed;
    // Made by whoever comes first and never removed: removing it could let two processes
    // hold locks on two different files of the same name.
    const std::string native = PathToNative(name);
    int fd = openat(folder.Fd(), native.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, NewFileMode());
    // A lock file another account made and we may only read still locks: flock needs no write.
    if (fd < 0 && errno == EACCES) fd = openat(folder.Fd(), native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Outcome::Failed;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return Outcome::Failed;
    }
    int rc = flock(fd, LOCK_EX | LOCK_NB);
    if (rc != 0 && errno == EWOULDBLOCK) {
        if (!wait) {
            close(fd);
            return Outcome::Busy;
        }
        if (onWait) onWait();
        while ((rc = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {}
    }
    if (rc != 0) {
        int saved = errno;
        close(fd);
        errno = saved;
        return Outcome::Failed;
    }
    fd_ = fd;
    return Outcome::Taken;
}

void FolderLock::Release() {
    if (fd_ < 0) return;
    close(fd_);  // closing the only descriptor drops the lock
    fd_ = -1;
}

}  // namespace platform
