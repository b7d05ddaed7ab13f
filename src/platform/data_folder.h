#pragma once
// Where an installation keeps what its programs write. A packaged installation keeps programs
// and data apart: the build names the data folder, and the programs' own folder holds only
// what root installed there. A build that names none keeps its data beside the program, as a
// portable copy, the demo and the tests do.
//
// Whoever may write the data folder must not be able to send a run of the programs (root's
// too) anywhere else: a path below the data folder is reached from the data folder down, each
// further folder entered without following a link, and the files themselves are opened the
// same way (platform/folder.h).
#include <sys/types.h>

#include <string>

#include "platform/folder.h"

namespace platform {

// The data folder, ending with "/".
std::wstring DataDir();
// True when the build names the data folder (a packaged installation).
bool HasInstalledDataDir();
// The data folder of one program: `sub` ("webpane/") of the named data folder, else the
// program's own folder.
std::wstring ProgramDataDir(const std::wstring& sub);
// Makes `dir` the data folder of this process: the folder of the program path a configuration
// is derived from. Ignored when the build names the data folder.
void SetDataDir(const std::wstring& dir);

// Opens the folder part of `path` and gives the last part in `name`. Below the data folder
// every folder after the data folder itself is entered without following links; elsewhere
// the folder is opened as usual. errno tells why when the folder does not open.
Folder OpenFolderOf(const std::wstring& path, std::wstring* name);

// A packaged installation shares its data with the administrators' group: the programs
// create files group-writable (the data folder's set-group-id bit gives them the group), so
// that a run as root leaves nothing the nightly job cannot write. Called once at start.
void ShareDataWithGroup();
// Modes for new files and folders in the data folder, as narrowed by the process's umask.
mode_t NewFileMode();
mode_t NewFolderMode();
// The mode of a file that replaces one of mode `kept`: the same, and in a shared data folder
// writable for the group wherever the group could read it.
mode_t ReplacementMode(mode_t kept);

}  // namespace platform
