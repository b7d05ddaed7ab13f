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
// The catalogue read ahead of a synchronization (the window's opening reads it while it
// waits), into a list of its own, from a database the synchronization's check and upgrade
// leave as they find it: one that exists at the current version. The caller keeps other
// programs from writing the installation until TakePatchListReadAhead. False when nothing
// was read.
bool ReadPatchListAhead();
// After the synchronization: the list read ahead becomes PatchList when PatchList is still
// unread and this process has not written the catalogue's rows since the reading began;
// otherwise it is dropped and the list is read from the database as it now stands. Either
// way PatchList ends as a reading after the synchronization gives it.
void TakePatchListReadAhead();
// A synchronization that reads the data files changes the catalogue: the list read ahead
// is let go before the files take their room.
void DropPatchListReadAhead();
// Moves whenever this process writes rows of the catalogue's table.
void CatalogueRowsWritten();
// A synchronization found the database current without reading it: the list, still
// empty, is read from the database at its next use rather than taken for an empty one.
void DeferPatchList();
// Moves whenever records are added to or removed from the list (a reading, a merge): what
// is derived from the whole list is rebuilt when it has moved, not on every use.
uint64_t PatchListGeneration();
void PatchListChanged();

}  // namespace patchdb
