#pragma once
// Paths and files. Paths are wide strings as everywhere in the program and reach the
// file system as UTF-8; "/" is the separator.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

std::string PathToNative(const std::wstring& path);  // wide → UTF-8 file system path

// Full path of the running program (from /proc/self/exe).
std::wstring ModulePath();
// Folder of the running program, ending with "/".
std::wstring ModuleDir();
// The folder part of a path up to and including its last "/"; empty when it has none.
std::wstring DirOf(const std::wstring& path);

// Existence of the exact path; files and folders both count.
bool PathExists(const std::wstring& path);
bool IsDirectory(const std::wstring& path);
// Existence as a file that can be opened for reading (how database files are tested).
bool FileOpenable(const std::wstring& path);
std::optional<uint64_t> FileSize(const std::wstring& path);
// A regular file by lstat: a link counts as nothing, even when it points at a file. This
// is what "the patch file exists" means, since another user may plant links in KB.
bool IsRegularFile(const std::wstring& path);
std::optional<uint64_t> RegularFileSize(const std::wstring& path);

// The functions below that create, replace or remove files open the folder of the path
// as usual and the file itself without following a link (see platform/folder.h).

// Copies the regular file src to dst and fails when dst exists (also as a link); a
// partial copy is removed. On failure errno tells why (EEXIST for an existing destination).
bool CopyFileNoOverwrite(const std::wstring& src, const std::wstring& dst);
// Creates every missing folder of the folder part of `path` (the text up to its last "/").
bool MakeSureDirectoryPathExists(const std::wstring& path);
// Removes a file (a link itself, not its target); true when it is gone afterwards.
bool DeleteFile(const std::wstring& path);
// Renames, replacing nothing: fails with EEXIST when dst exists.
bool MoveFileNoReplace(const std::wstring& src, const std::wstring& dst);

// Whole-file access; ReadWholeFile returns nullopt when the file cannot be read. Only a
// regular file of at most `maxBytes` is read, opened without following a link (below the
// data folder: no link anywhere on the way); why another file was refused goes to the
// debug channel, and errno tells it (ELOOP a link, EINVAL not a regular file, EFBIG too large).
std::optional<std::string> ReadWholeFile(const std::wstring& path, uint64_t maxBytes = UINT64_MAX);
// Writes through a temporary file and a rename, so a reader never sees half a file.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);

// The regular files in `dir` and, recursively, in its sub-folders, names without folders;
// entries whose name begins with "." are skipped. Links are not followed, neither to
// folders (a link loop would never end) nor to files. A missing folder gives none.
struct FoundFile {
    std::wstring name;
    uint64_t size = 0;
};
std::vector<FoundFile> ListFilesRecursive(const std::wstring& dir);
std::vector<std::wstring> ListFileNamesRecursive(const std::wstring& dir);

// Space free for an unprivileged writer on the file system of `dir`, or of its nearest
// existing parent when it does not exist yet; nullopt when none can be read.
std::optional<uint64_t> FreeSpace(const std::wstring& dir);

// Appends "/" when the path does not end with one (an empty path stays empty).
std::wstring WithTrailingSlash(const std::wstring& path);

}  // namespace platform
