#pragma once
// How a failed file operation is reported as a download event: the errno of the
// failure picks the event number, and the event's lparam carries the errno where the
// number alone does not say what went wrong.
namespace platform {

struct ErrnoEvent {
    int event;
    long lparam;
};

// EACCES/EPERM/EROFS → 28 (no access), ENOSPC/EDQUOT → 27 (disk full),
// ENAMETOOLONG → 29 (path too long), anything else → 24 with the errno as lparam.
ErrnoEvent DownloadEventForErrno(int err);

}  // namespace platform
