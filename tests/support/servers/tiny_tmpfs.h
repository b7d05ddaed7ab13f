#pragma once
// A full disk for tests: a tmpfs of a few KiB mounted over a folder, visible only to the
// calling process. Call it in a child process (testsupport::RunInChild): the mount lives in
// the child's own mount namespace and goes away with it. Needs root or user namespaces.
#include <cstddef>
#include <string>

namespace testservers {

// readOnly mounts it write-protected (every file operation on it fails with EROFS).
bool MountTinyTmpfs(const std::string& dir, size_t bytes, std::string& error, bool readOnly = false);

}  // namespace testservers
