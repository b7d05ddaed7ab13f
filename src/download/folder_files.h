#pragma once
// The plain files of one folder, as the import, the collection and the clean-up of
// partial downloads look at it: no sub-folders, names only.
#include <string>
#include <vector>

// Names of the regular files directly in `dir` (with or without a trailing "/"), in the
// order the file system gives them; a missing folder gives none.
std::vector<std::wstring> ListPlainFileNames(const std::wstring& dir);
