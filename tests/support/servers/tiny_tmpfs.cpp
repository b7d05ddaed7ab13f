/*
 * Gives the calling process mounts that other processes do not see and puts size-limited tmpfs
 * disks in them. EnterPrivateMounts has to succeed before MountTmpfs, because it supplies both the
 * separate mount namespace and, without root, the right to mount. Each step that can stop the work
 * returns false with the failed call and the errno text in `error`.
 */
#include "support/servers/tiny_tmpfs.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace testservers {
namespace {

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace

bool EnterPrivateMounts(std::string& error) {
    if (geteuid() == 0) {
        if (unshare(CLONE_NEWNS) != 0) {
            error = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
            return false;
        }
    } else {
        // Both ids are read before unshare, since inside a new user namespace without a map they
        // read as the overflow id.
        uid_t uid = geteuid();
        gid_t gid = getegid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            error = std::string("unshare(CLONE_NEWUSER|CLONE_NEWNS): ") + std::strerror(errno);
            return false;
        }
        // The kernel refuses an unprivileged gid_map until setgroups is denied. The result is not
        // checked here, as a refusal shows up in the gid_map write below.
        WriteText("/proc/self/setgroups", "deny");
        if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
            error = "cannot map the user into its namespace";
            return false;
        }
    }
    // Keep the mount from spreading back into the parent's namespace.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        error = std::string("making mounts private: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool MountTmpfs(const std::string& dir, size_t bytes, std::string& error, bool readOnly) {
    std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (mount("tmpfs", dir.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) != 0) {
        error = std::string("mount tmpfs: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool UnmountTmpfs(const std::string& dir, std::string& error) {
    // MNT_DETACH takes the mount out of the tree at once, even while files on it are still open.
    if (umount2(dir.c_str(), MNT_DETACH) == 0) return true;
    error = std::string("umount: ") + std::strerror(errno);
    return false;
}

bool MountTinyTmpfs(const std::string& dir, size_t bytes, std::string& error, bool readOnly) {
    return EnterPrivateMounts(error) && MountTmpfs(dir, bytes, error, readOnly);
}

}  // namespace testservers
