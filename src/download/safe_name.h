#pragma once
// Names that arrive from a server or a catalogue (file names, folders below the data
// folder) become parts of local paths. They must stay inside the folder they are put in.
#include <string_view>

// True for a relative path whose parts ("/" or "\" separated) never climb out with "..":
// not empty, no NUL byte, not starting with a separator or a drive ("C:").
bool IsSafeRelativePath(std::string_view name);

// True for one plain file name (such as the part of a download URL after its last "/"):
// not empty, no NUL, no "/" or "\", and neither "." nor "..".
bool IsSafeFileName(std::string_view name);
