/*
 * Finds a patch record by its file name through a hash table of positions in the patch list. The
 * table holds no names: a hit is confirmed by folding the name of the record at that position.
 * Find refreshes the table under the same lock, so a changed list is indexed again on the next
 * lookup.
 */
#include "download/file_name_index.h"

#include <functional>
#include <string>

#include "patchdb/patch_list.h"
#include "patchdb/position_table.h"

namespace {
size_t HashOf(const std::string& key) { return std::hash<std::string_view>{}(key); }
}  // namespace

FileNameIndex::FileNameIndex() : table_(std::make_unique<patchdb::detail::PositionTable>()) {}
FileNameIndex::~FileNameIndex() = default;

void FileNameIndex::Refresh() {
    std::lock_guard<std::mutex> guard(lock_);
    RefreshLocked();
}

// Expects lock_ to be held. Find calls this and not Refresh, which would lock the same mutex
// twice.
void FileNameIndex::RefreshLocked() {
    const PatchFileList& list = patchdb::GetPatchList();
    const uint64_t generation = patchdb::PatchListGeneration();
    // Positions are valid only for the list they were made from, so a new generation, storage
    // address or size forces a rebuild.
    if (made_ && generation == generation_ && list.data() == storage_ && list.size() == size_) return;
    *table_ = {};
    table_->Reserve(list.size());
    std::string key;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string_view name = list[i]->FileNameAnsi();
        if (name.empty()) continue;
        FoldKeyInto(name, key);
        const size_t hash = HashOf(key);
        // The first record of a name keeps it.
        if (table_->Find(hash, [&](size_t at) { return FoldKey(list[at]->FileNameAnsi()) == key; }) ==
            patchdb::detail::PositionTable::kNone)
            table_->Insert(hash, i);
    }
    made_ = true;
    generation_ = generation;
    storage_ = list.data();
    size_ = list.size();
}

PatchFileRecord* FileNameIndex::Find(std::wstring_view name) {
    std::lock_guard<std::mutex> guard(lock_);
    RefreshLocked();
    const PatchFileList& list = patchdb::PatchList();
    const std::string key = FoldKey(name);
    const size_t at = table_->Find(HashOf(key), [&](size_t i) { return FoldKey(list[i]->FileNameAnsi()) == key; });
    // The record still belongs to the list; the caller gets a borrowed pointer.
    return at == patchdb::detail::PositionTable::kNone ? nullptr : list[at].get();
}
