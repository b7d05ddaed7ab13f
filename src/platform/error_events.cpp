/*
 * A stateless lookup in which the named cases leave lparam 0 because their event number already
 * identifies the failure.
 */
#include "platform/error_events.h"

#include <cerrno>

namespace platform {

ErrnoEvent DownloadEventForErrno(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
        case EROFS: return {28, 0};
        case ENOSPC:
        case EDQUOT: return {27, 0};
        case ENAMETOOLONG: return {29, 0};
        default: return {24, err};
    }
}

}  // namespace platform
