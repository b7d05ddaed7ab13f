#pragma once
// Patches named on the command line: by download address or by KB number.
#include <string>

#include "patchdb/patch_record.h"

// The records of `among` that an argument names: a download address (http:// or
// https://, compared without regard to case) names its record; a KB number ("KB4012212"
// or "4012212") names every file record of that update. None when nothing matches.
PatchFileRefs RecordsNamedBy(const std::string& argument, const PatchFileRefs& among);

// Appends the records not already in `into`, keeping the first order.
void AppendNew(PatchFileRefs& into, const PatchFileRefs& records);
