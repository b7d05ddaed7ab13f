/*
 * Does file work relative to an open directory descriptor, so renaming or swapping the folder's
 * path after opening cannot redirect later calls. Open and OpenBelow hand out a Folder that owns
 * its descriptor; methods that take a name pass it through NameOf before it reaches a system call.
 * WriteFile and CopyFrom build on CreateFile and WriteAllTo and use Remove to undo a failed
 * attempt. Since errno carries the reason for a failure, both save it before their cleanup and
 * restore it afterwards.
 */
#include "platform/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/data_folder.h"
#include "platform/files.h"
#include "platform/text.h"

namespace platform {
namespace {

// A single name inside a folder, in the file system's form; empty when it is not one.
std::string NameOf(const std::wstring& name) {
    std::string native = PathToNative(name);
    // O_NOFOLLOW guards only the last component, so a name like "a/b" could pass through a link at
    // "a". An embedded zero would cut the name short at c_str(), making the call act on a
    // different file.
    if (native.empty() || native == "." || native == ".." || native.find('/') != std::string::npos ||
        native.find('\0') != std::string::npos) {
        errno = EINVAL;
        return {};
    }
    return native;
}

int OpenSub(int dirFd, const std::string& name, bool create) {
    int fd = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        // EEXIST is accepted because another process may make the folder between the two calls;
        // the second open then decides, and still fails if a link appeared there.
        if (mkdirat(dirFd, name.c_str(), NewFolderMode()) != 0 && errno != EEXIST) return -1;
        fd = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    return fd;
}

}  // namespace

bool WriteAllTo(int fd, const char* data, size_t size) {
    // write may accept fewer bytes than asked: with 100 to write and 60 taken, the next round
    // starts at offset 60 with 40 left.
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

Folder::~Folder() {
    if (fd_ >= 0) close(fd_);
}

// The source is left at -1 so that its destructor does not close the descriptor that now belongs
// here.
Folder::Folder(Folder&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

Folder Folder::Open(const std::wstring& dir) {
    if (dir.empty()) {
        errno = ENOENT;
        return Folder();
    }
    return Folder(open(PathToNative(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Empty parts are skipped: "KB//x/" enters "KB", then "x". A failed step yields a closed Folder,
// which ends the loop and is returned. Sub opens the child before the assignment closes its
// parent, so only one descriptor remains.
Folder Folder::OpenBelow(const std::wstring& base, const std::wstring& sub, bool create) {
    Folder folder = Open(base);
    size_t start = 0;
    while (folder.IsOpen() && start < sub.size()) {
        size_t end = sub.find(L'/', start);
        if (end == std::wstring::npos) end = sub.size();
        if (end > start) folder = folder.Sub(sub.substr(start, end - start), create);
        start = end + 1;
    }
    return folder;
}

Folder Folder::Sub(const std::wstring& name, bool create) const {
    std::string native = NameOf(name);
    if (native.empty() || fd_ < 0) return Folder();
    return Folder(OpenSub(fd_, native, create));
}

int Folder::CreateFile(const std::wstring& name, mode_t mode) const {
    std::string native = NameOf(name);
    if (native.empty()) return -1;
    // The placeholder -1 must be resolved before openat, which would otherwise take it as
    // permission bits.
    if (mode == kNewFileMode) mode = NewFileMode();
    return openat(fd_, native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

namespace {

// Non-blocking, so a pipe planted under the name cannot hold the opener; anything but a
// regular file is closed again.
int OpenRegularAt(int dirFd, const std::wstring& name, int flags, mode_t mode) {
    std::string native = NameOf(name);
    if (native.empty()) return -1;
    int fd = openat(dirFd, native.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st;
    // The type is checked on the open descriptor rather than by name, so the file checked is the
    // file used.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    // F_SETFL replaces the status flags: this clears O_NONBLOCK for later reads and writes but
    // must keep O_APPEND, or appends would overwrite from the start.
    fcntl(fd, F_SETFL, flags & O_APPEND);
    return fd;
}

}  // namespace

int Folder::OpenRegular(const std::wstring& name) const { return OpenRegularAt(fd_, name, O_RDONLY, 0); }

// The mode goes to openat as given, so callers pass real permission bits here, not kNewFileMode.
int Folder::OpenForAppend(const std::wstring& name, mode_t mode) const {
    return OpenRegularAt(fd_, name, O_WRONLY | O_APPEND | O_CREAT, mode);
}

std::optional<uint64_t> Folder::RegularFileSize(const std::wstring& name) const {
    std::string native = NameOf(name);
    struct stat st;
    if (native.empty() || fstatat(fd_, native.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

std::optional<uint64_t> Folder::FreeSpace() const {
    struct statvfs fs {};
    if (fd_ < 0 || fstatvfs(fd_, &fs) != 0) return std::nullopt;
    // Widened before multiplying: 1000 blocks of 4096 bytes give 4096000.
    return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

bool RenameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to) {
    if (renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return true;
    // Only these two errors mean the flag is unsupported; others, such as EEXIST, are final
    // answers.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing name just
    // as atomically.
    if (linkat(fromDir, from, toDir, to, 0) != 0) return false;
    unlinkat(fromDir, from, 0);
    return true;
}

bool Folder::Rename(const std::wstring& from, const std::wstring& to) const {
    std::string a = NameOf(from), b = NameOf(to);
    if (a.empty() || b.empty()) return false;
    return RenameNoReplaceAt(fd_, a.c_str(), fd_, b.c_str());
}

bool Folder::Replace(const std::wstring& from, const std::wstring& to) const {
    std::string a = NameOf(from), b = NameOf(to);
    return !a.empty() && !b.empty() && renameat(fd_, a.c_str(), fd_, b.c_str()) == 0;
}

bool Folder::Remove(const std::wstring& name) const {
    std::string native = NameOf(name);
    if (native.empty()) return false;
    // A name that is already absent counts as removed, so cleanup can be repeated.
    return unlinkat(fd_, native.c_str(), 0) == 0 || errno == ENOENT;
}

bool Folder::SetMode(const std::wstring& name, mode_t mode) const {
    int fd = OpenRegular(name);
    if (fd < 0) return false;
    bool ok = fchmod(fd, mode) == 0;
    int saved = errno;
    close(fd);
    errno = saved;
    return ok;
}

// Owns fd from the call on and closes it on every path. An empty file gives an empty string, not
// nullopt.
std::optional<std::string> ReadAndClose(int fd) {
    if (fd < 0) return std::nullopt;
    std::string data;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int saved = errno;
            close(fd);
            errno = saved;
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return data;
}

std::optional<std::string> Folder::ReadFile(const std::wstring& name) const { return ReadAndClose(OpenRegular(name)); }

bool Folder::WriteFile(const std::wstring& name, const std::string& bytes, mode_t mode) const {
    // The final name is checked first because the suffix could make a bad one acceptable: ".."
    // would become "...5.part" and fail only at the rename.
    if (NameOf(name).empty() || fd_ < 0) return false;
    if (mode == kNewFileMode) mode = NewFileMode();
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::wstring temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The temporary file sits in the same folder, so the rename stays on one file system. Only
        // a name collision is retried, up to 100 times.
        temp = name + L"." + std::to_wstring(random() % 1000000000u) + L".part";
        fd = CreateFile(temp, mode);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // The umask must not narrow the mode the caller asked for.
    bool ok = WriteAllTo(fd, bytes.data(), bytes.size()) && fchmod(fd, mode) == 0;
    int saved = errno;
    // close can report a delayed write error, so it has to succeed before the old file is
    // replaced.
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && !Replace(temp, name)) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        Remove(temp);
        errno = saved;
    }
    return ok;
}

bool Folder::CopyFrom(const Folder& from, const std::wstring& fromName, const std::wstring& toName,
                      const std::function<void(const char*, size_t)>& written) const {
    int in = from.OpenRegular(fromName);
    if (in < 0) return false;
    int out = CreateFile(toName);
    // Nothing is removed on this path: the name may belong to a file that existed before the call.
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
        if (!WriteAllTo(out, buf, static_cast<size_t>(n))) { ok = false; break; }
        // The callback may have seen blocks of a copy that fails later, so what it gathered counts
        // only when CopyFrom returns true.
        if (written) written(buf, static_cast<size_t>(n));
    }
    int saved = errno;
    if (close(out) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    close(in);
    if (!ok) {
        Remove(toName);
        errno = saved;
    }
    return ok;
}

std::vector<Folder::Entry> Folder::List(bool sizes) const {
    std::vector<Entry> entries;
    if (fd_ < 0) return entries;
    // fdopendir takes its descriptor over; the folder keeps its own. The copy shares its
    // position with the folder's descriptor, which an earlier listing left at the end.
    const int fd = dup(fd_);
    DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0) close(fd);
        return entries;
    }
    rewinddir(d);
    while (dirent* e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        EntryKind kind = e->d_type == DT_REG ? EntryKind::File : e->d_type == DT_DIR ? EntryKind::Folder : EntryKind::Other;
        uint64_t size = 0;
        // Some file systems report no type, and then a stat is needed even without `sizes`. A
        // regular file whose type was known keeps size 0 unless `sizes` is set.
        if (e->d_type == DT_UNKNOWN || (sizes && kind == EntryKind::File)) {
            struct stat st;
            if (fstatat(fd_, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
            kind = S_ISREG(st.st_mode) ? EntryKind::File : S_ISDIR(st.st_mode) ? EntryKind::Folder : EntryKind::Other;
            size = static_cast<uint64_t>(st.st_size);
        }
        entries.push_back({Utf8ToWide(e->d_name), kind, size});
    }
    closedir(d);
    return entries;
}

}  // namespace platform
