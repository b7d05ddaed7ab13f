#pragma once
// The plain files of one folder, as the import, the collection and the clean-up of
// partial downloads look at it: no sub-folders, names only; and the program's own
// folders opened for work on their files.
#include <string>
#include <vector>

#include "platform/folder.h"

// Names of the regular files directly in `dir` (with or without a trailing "/"), in the
// order the file system gives them; links are not files here, whatever they point at. A
// missing folder gives none.
std::vector<std::wstring> ListPlainFileNames(const std::wstring& dir);
// The same for an open folder (none when it is not open).
std::vector<std::wstring> ListPlainFileNames(const platform::Folder& folder);
// The folders directly in an open folder, links not included.
std::vector<std::wstring> ListSubFolderNames(const platform::Folder& folder);

// A folder of the program (KbDir): the program's folder resolved as usual, every folder
// below it entered without following links, so a link planted there is refused. Made
// when missing and `create` is set.
platform::Folder OpenProgramFolder(const std::wstring& dir, bool create);
platform::Folder OpenKbFolder(bool create);

// A download still in progress (or left by one): the name ends in ".tmp", any case.
bool IsPartialDownload(const std::wstring& name);
