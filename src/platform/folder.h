#pragma once
// Files under the programs' own folders (KB, PatchData, the center's patch store), reached
// through an open folder. Another local user may be able to write into those folders, so a
// link planted where a file or a sub-folder is expected is never followed: files are opened
// with O_NOFOLLOW, new files with O_EXCL, modes are changed on the open file, renames never
// replace unless asked to and a replaced link is replaced itself, not its target.
//
// Names given to a Folder are single names (no "/"); anything else fails with EINVAL.
// Failures are false, -1 or nullopt with errno telling why (ELOOP or ENOTDIR for a link).
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Reads an open file to its end and closes it; nullopt when fd is negative or a read fails
// (errno is kept for the caller).
std::optional<std::string> ReadAndClose(int fd);
// Renames `from` in one open folder to `to` in another (or the same), never over an
// existing name: false with errno set when `to` exists or the rename fails.
bool RenameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to);

// The mode new files get unless the caller names one: the data folder's (platform/data_folder.h).
inline constexpr mode_t kNewFileMode = static_cast<mode_t>(-1);

class Folder {
public:
    Folder() = default;
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // A folder that the installation or the user names, resolved as usual (it may itself
    // be a link put there by whoever set the installation up).
    static Folder Open(const std::wstring& dir);
    // `base` resolved as usual, then each folder of `sub` ("KB/", "fenu/v/2026/") entered
    // without following links and, with `create`, made when missing (the data folder's mode).
    static Folder OpenBelow(const std::wstring& base, const std::wstring& sub, bool create);

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    // A sub-folder that is not a link; made when missing (the data folder's mode) and `create` is set.
    Folder Sub(const std::wstring& name, bool create) const;

    // A new file for writing; fails with EEXIST when anything (a link too) has the name.
    int CreateFile(const std::wstring& name, mode_t mode = kNewFileMode) const;
    // An existing regular file for reading; a link, a folder or a pipe fails.
    int OpenRegular(const std::wstring& name) const;
    // A regular file for appending, made with `mode` when missing; a link, a folder or a
    // pipe fails.
    int OpenForAppend(const std::wstring& name, mode_t mode) const;
    // The size of a regular file (by lstat); nullopt for anything else or nothing.
    std::optional<uint64_t> RegularFileSize(const std::wstring& name) const;
    bool IsRegularFile(const std::wstring& name) const { return RegularFileSize(name).has_value(); }
    // Space free for an unprivileged writer on the folder's file system (f_bavail blocks of
    // f_frsize bytes); nullopt when it cannot be read.
    std::optional<uint64_t> FreeSpace() const;

    // Renames within the folder; fails with EEXIST when `to` exists.
    bool Rename(const std::wstring& from, const std::wstring& to) const;
    // Renames within the folder over whatever `to` is (a link there is replaced itself).
    bool Replace(const std::wstring& from, const std::wstring& to) const;
    // Removes a file or link; true when nothing has the name afterwards.
    bool Remove(const std::wstring& name) const;
    // Changes the mode of a regular file through the open file.
    bool SetMode(const std::wstring& name, mode_t mode) const;

    std::optional<std::string> ReadFile(const std::wstring& name) const;
    // Replaces `name` with `bytes` through a new temporary file and a rename, so a reader
    // never sees half a file; the new file gets `mode`.
    bool WriteFile(const std::wstring& name, const std::string& bytes, mode_t mode = kNewFileMode) const;
    // Copies the regular file `fromName` of `from` to the new file `toName` here; a partial
    // copy is removed. Fails with EEXIST when `toName` exists. `written` sees every block
    // once it is written, in order (to hash the copy as it is made).
    bool CopyFrom(const Folder& from, const std::wstring& fromName, const std::wstring& toName,
                  const std::function<void(const char*, size_t)>& written = {}) const;

    // The folder's entries ("." and ".." left out) in the order the file system gives
    // them; links are links here, never what they point at. Sizes of regular files only
    // with `sizes` (each then costs a stat). None when the folder is not open.
    enum class EntryKind { File, Folder, Other };
    struct Entry {
        std::wstring name;
        EntryKind kind;
        uint64_t size;
    };
    std::vector<Entry> List(bool sizes = false) const;

private:
    explicit Folder(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Writes all of `data` to `fd`, going on after interruptions.
bool WriteAllTo(int fd, const char* data, size_t size);

}  // namespace platform
