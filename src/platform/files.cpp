#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/text.h"

namespace platform {

std::string PathToNative(const std::wstring& path) { return WideToUtf8(path); }

std::wstring ModulePath() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return Utf8ToWide(std::string_view(buf, static_cast<size_t>(n)));
}

std::wstring DirOf(const std::wstring& path) {
    auto pos = path.rfind(L'/');
    return pos == std::wstring::npos ? std::wstring() : path.substr(0, pos + 1);
}

std::wstring ModuleDir() { return DirOf(ModulePath()); }

bool PathExists(const std::wstring& path) {
    struct stat st;
    return !path.empty() && stat(PathToNative(path).c_str(), &st) == 0;
}

bool IsDirectory(const std::wstring& path) {
    struct stat st;
    return !path.empty() && stat(PathToNative(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileOpenable(const std::wstring& path) {
    if (path.empty()) return false;
    int fd = open(PathToNative(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

std::optional<uint64_t> FileSize(const std::wstring& path) {
    struct stat st;
    if (path.empty() || stat(PathToNative(path).c_str(), &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

namespace {

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool CopyFileNoOverwrite(const std::wstring& src, const std::wstring& dst) {
    int in = open(PathToNative(src).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const std::string target = PathToNative(dst);
    int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        int saved = errno;
        close(in);
        errno = saved;
        return false;
    }
    char buf[1 << 16];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) { ok = false; break; }
        if (n == 0) break;
        if (!WriteAll(out, buf, static_cast<size_t>(n))) { ok = false; break; }
    }
    int saved = errno;
    if (close(out) != 0 && ok) { ok = false; saved = errno; }
    close(in);
    if (!ok) {
        unlink(target.c_str());
        errno = saved;
    }
    return ok;
}

bool MakeSureDirectoryPathExists(const std::wstring& path) {
    std::string dir = PathToNative(DirOf(path));
    for (size_t pos = 1; pos < dir.size(); ++pos) {
        if (dir[pos] != '/') continue;
        std::string part = dir.substr(0, pos);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        struct stat st;
        if (stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
    }
    return true;
}

bool DeleteFile(const std::wstring& path) {
    const std::string p = PathToNative(path);
    return unlink(p.c_str()) == 0 || errno == ENOENT;
}

bool MoveFileNoReplace(const std::wstring& src, const std::wstring& dst) {
    const std::string to = PathToNative(dst);
    // link + unlink gives "fail if the destination exists" atomically on one file system.
    if (link(PathToNative(src).c_str(), to.c_str()) == 0) {
        unlink(PathToNative(src).c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    // Hard links are not available everywhere; fall back to a checked rename.
    struct stat st;
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(PathToNative(src).c_str(), to.c_str()) == 0;
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
    int fd = open(PathToNative(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string data;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return data;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    const std::string target = PathToNative(path);
    std::string temp = target + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    // Keep the mode of the file being replaced; a new file gets the usual 0644.
    struct stat st;
    fchmod(fd, stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

std::vector<std::wstring> ListFileNamesRecursive(const std::wstring& dir) {
    std::vector<std::wstring> names;
    if (dir.empty()) return names;
    std::vector<std::string> pending = {PathToNative(WithTrailingSlash(dir))};
    while (!pending.empty()) {
        std::string folder = std::move(pending.back());
        pending.pop_back();
        DIR* d = opendir(folder.c_str());
        if (!d) continue;
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::string full = folder + e->d_name;
            struct stat st;
            if (stat(full.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                pending.push_back(full + "/");
            } else {
                names.push_back(Utf8ToWide(e->d_name));
            }
        }
        closedir(d);
    }
    return names;
}

std::wstring WithTrailingSlash(const std::wstring& path) {
    if (path.empty() || path.back() == L'/') return path;
    return path + L'/';
}

}  // namespace platform
