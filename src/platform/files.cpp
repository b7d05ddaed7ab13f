#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/data_folder.h"
#include "platform/debug.h"
#include "platform/folder.h"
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

// The folder of a path and the file's own name in it; below the data folder no link is
// followed on the way.
struct InFolder {
    Folder folder;
    std::wstring name;
};

InFolder Split(const std::wstring& path) {
    InFolder at;
    at.folder = OpenFolderOf(path, &at.name);
    return at;
}

// Says on the debug channel why a file that is there was not read: the caller sees only
// that it could not be.
void ReportRefusal(const std::wstring& path, const char* why) {
    const int saved = errno;
    OutputDebugLine(L"refused to read " + path + L": " + Utf8ToWide(why));
    errno = saved;
}

// A regular file for reading. Below the data folder a link in its place is refused; elsewhere
// (the registry file, a catalogue named on a command line) the path is the caller's and a
// link is followed as usual. Either way a pipe or a device is refused without blocking.
int OpenRegularFile(const std::wstring& path) {
    if (path.starts_with(DataDir())) {
        InFolder at = Split(path);
        return at.folder.IsOpen() ? at.folder.OpenRegular(at.name) : -1;
    }
    int fd = open(PathToNative(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    if (fd >= 0) fcntl(fd, F_SETFL, 0);
    return fd;
}


}  // namespace

bool CopyFileNoOverwrite(const std::wstring& src, const std::wstring& dst) {
    InFolder from = Split(src);
    if (!from.folder.IsOpen()) return false;
    InFolder to = Split(dst);
    return to.folder.IsOpen() && to.folder.CopyFrom(from.folder, from.name, to.name);
}

bool MakeSureDirectoryPathExists(const std::wstring& path) {
    std::string dir = PathToNative(DirOf(path));
    for (size_t pos = 1; pos < dir.size(); ++pos) {
        if (dir[pos] != '/') continue;
        std::string part = dir.substr(0, pos);
        if (mkdir(part.c_str(), NewFolderMode()) != 0 && errno != EEXIST) return false;
        struct stat st;
        if (stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
    }
    return true;
}

bool DeleteFile(const std::wstring& path) {
    InFolder at = Split(path);
    return at.folder.IsOpen() ? at.folder.Remove(at.name) : errno == ENOENT;
}

bool MoveFileNoReplace(const std::wstring& src, const std::wstring& dst) {
    InFolder from = Split(src), to = Split(dst);
    if (!from.folder.IsOpen() || !to.folder.IsOpen()) return false;
    const std::string a = PathToNative(from.name), b = PathToNative(to.name);
    return RenameNoReplaceAt(from.folder.Fd(), a.c_str(), to.folder.Fd(), b.c_str());
}

bool IsRegularFile(const std::wstring& path) { return RegularFileSize(path).has_value(); }

std::optional<uint64_t> RegularFileSize(const std::wstring& path) {
    struct stat st;
    if (path.empty() || lstat(PathToNative(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

std::optional<std::string> ReadWholeFile(const std::wstring& path, uint64_t maxBytes) {
    int fd = OpenRegularFile(path);
    if (fd < 0) {
        // A link, a pipe or a device in place of the file is refused, not waited on or followed.
        if (errno != ENOENT)
            ReportRefusal(path, errno == ELOOP     ? "it is a link"
                                : errno == EINVAL  ? "it is not a regular file"
                                : errno == ENOTDIR ? "a folder on its way is a link or no folder"
                                                  : std::strerror(errno));
        return std::nullopt;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > maxBytes) {
        close(fd);
        ReportRefusal(path, "larger than a file of its kind can be");
        errno = EFBIG;
        return std::nullopt;
    }
    return ReadAndClose(fd);
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    InFolder at = Split(path);
    if (!at.folder.IsOpen()) return false;
    // Keep the mode of the file being replaced; a new file gets the data folder's mode.
    struct stat st;
    const std::string name = PathToNative(at.name);
    bool replacing = fstatat(at.folder.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    return at.folder.WriteFile(at.name, bytes, replacing ? ReplacementMode(st.st_mode) : NewFileMode());
}

std::vector<FoundFile> ListFilesRecursive(const std::wstring& dir) {
    std::vector<FoundFile> files;
    std::vector<Folder> pending;
    pending.push_back(Folder::Open(dir));
    while (!pending.empty()) {
        Folder folder = std::move(pending.back());
        pending.pop_back();
        // Links are never followed: a link to a folder ("a -> .") would make the walk endless.
        for (Folder::Entry& e : folder.List(true)) {
            if (e.name[0] == L'.') continue;
            if (e.kind == Folder::EntryKind::Folder) pending.push_back(folder.Sub(e.name, false));
            else if (e.kind == Folder::EntryKind::File) files.push_back({std::move(e.name), e.size});
        }
    }
    return files;
}

std::vector<std::wstring> ListFileNamesRecursive(const std::wstring& dir) {
    std::vector<std::wstring> names;
    for (auto& file : ListFilesRecursive(dir)) names.push_back(std::move(file.name));
    return names;
}

std::optional<uint64_t> FreeSpace(const std::wstring& dir) {
    std::wstring path = dir;
    while (!path.empty() && !IsDirectory(path)) {
        if (path.back() == L'/') path.pop_back();
        const size_t slash = path.rfind(L'/');
        path = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    }
    if (path.empty()) return std::nullopt;
    return Folder::Open(path).FreeSpace();
}

std::wstring WithTrailingSlash(const std::wstring& path) {
    if (path.empty() || path.back() == L'/') return path;
    return path + L'/';
}

}  // namespace platform
