#pragma once
// PatchList: every file record of the process, in load order. It belongs to the
// synchronization thread until the synchronization ends, then to the window thread;
// workers change only State bits of distinct records.
#include <cstdint>

#include "patchdb/patch_record.h"

namespace patchdb {

// The list as it stands, possibly empty; read first when a synchronization deferred it.
PatchFileList& PatchList();
// The list, first loaded from LocalDbPath when it is empty.
PatchFileList& GetPatchList();
// A synchronization found the database current without reading it: the list, still
// empty, is read from the database at its next use rather than taken for an empty one.
void DeferPatchList();
// Moves whenever records are added to or removed from the list (a reading, a merge): what
// is derived from the whole list is rebuilt when it has moved, not on every use.
uint64_t PatchListGeneration();
void PatchListChanged();

}  // namespace patchdb
