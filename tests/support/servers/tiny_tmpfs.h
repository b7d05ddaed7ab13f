#pragma once
// A small disk for tests: a tmpfs of a few KiB or MiB mounted over a folder, visible only to
// the calling process. Either in a child process (testsupport::RunInChild) with
// MountTinyTmpfs, where the mount lives in the child's own mount namespace and goes away
// with it; or in a whole test program that enters a mount namespace of its own at the start
// of main, before any thread runs, and then mounts as it goes. Needs root or user namespaces.
#include <cstddef>
#include <string>

namespace testservers {

// Gives the process a mount namespace of its own (and, without root, a user namespace in
// which it is root), whose mounts do not spread back. Only while one thread runs.
bool EnterPrivateMounts(std::string& error);
// A tmpfs of `bytes` over `dir`, in the namespace the process is in; readOnly mounts it
// write-protected (every file operation on it fails with EROFS).
bool MountTmpfs(const std::string& dir, size_t bytes, std::string& error, bool readOnly = false);
// Takes the tmpfs away from `dir` again (files on it are gone).
bool UnmountTmpfs(const std::string& dir, std::string& error);
// EnterPrivateMounts, then MountTmpfs.
bool MountTinyTmpfs(const std::string& dir, size_t bytes, std::string& error, bool readOnly = false);

}  // namespace testservers
