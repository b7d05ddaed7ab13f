#pragma once
// The records of PatchList by file name, compared without regard to case as FoldKey
// compares: for each name the first record of the list that has it. Made once for the
// catalogue and again only when the list has changed since (its generation moved, or
// records were added or removed in place), so a lookup at a million records costs a hash
// probe, not a pass over the catalogue. Safe from any thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "patchdb/patch_record.h"

namespace patchdb::detail {
class PositionTable;
}

class FileNameIndex {
public:
    FileNameIndex();
    ~FileNameIndex();

    // The first record of PatchList whose FileName equals `name` without regard to case,
    // or null.
    PatchFileRecord* Find(std::wstring_view name);
    // Makes the index now if the list has changed (the window's opening does it, so that
    // the first click on the downloaded tab finds it made).
    void Refresh();

private:
    void RefreshLocked();

    std::mutex lock_;
    // Positions in PatchList (kept out of this header: its names meet Qt's macros).
    std::unique_ptr<patchdb::detail::PositionTable> table_;
    // The list the table was made from.
    bool made_ = false;
    uint64_t generation_ = 0;
    const void* storage_ = nullptr;
    size_t size_ = 0;
};
