#include "platform/runtime_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// A folder whose entries only this user can change; lstat so that a link to a good folder
// (which its owner could point elsewhere later) does not pass.
bool IsPrivateFolder(const std::string& path, mode_t forbiddenBits) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & forbiddenBits) == 0;
}

// An absolute folder from the environment, without trailing slashes (after which lstat
// would follow a link); empty when unset or relative.
std::string FolderFromEnv(const char* variable) {
    const char* value = std::getenv(variable);
    std::string folder = value && value[0] == '/' ? value : "";
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

std::optional<std::string> UserRuntimeDir(std::string& why) {
    // sudo may keep the invoking user's folder in the environment: it is not ours.
    const std::string xdg = FolderFromEnv("XDG_RUNTIME_DIR");
    if (!xdg.empty() && IsPrivateFolder(xdg, S_IWGRP | S_IWOTH)) return xdg;

    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && tmp[0] == '/' ? FolderFromEnv("TMPDIR") : "/tmp";
    const std::string dir = base + "/patchdesk-" + std::to_string(geteuid());
    // In a shared /tmp the name may already be taken by another account; mkdir never
    // follows a link, and the sticky bit keeps others from swapping what we made.
    if (mkdir(dir.c_str(), 0700) == 0) {
        // Give back what the umask took away, on the folder just made and not on what a
        // link put in its place might point at.
        int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            (void)!fchmod(fd, 0700);
            close(fd);
        }
    } else if (errno != EEXIST) {
        why = dir + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!IsPrivateFolder(dir, S_IRWXG | S_IRWXO)) {
        why = dir + " is not a private folder of this user";
        return std::nullopt;
    }
    return dir;
}

int OpenOwnFile(const std::string& path, int flags, std::string& why) {
    int fd = open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        int error = errno;
        why = path + ": " + (error == ELOOP ? "a link" : std::strerror(error));
        errno = error;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        why = path + " is not a regular file of this user";
        return -1;
    }
    return fd;
}

}  // namespace platform
