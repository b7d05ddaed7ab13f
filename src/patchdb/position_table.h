#pragma once
// A hash table of positions: each entry is a key's hash and the position of the item that
// holds the key (a record of the list), so the table neither copies keys nor allocates per
// entry. Open addressing in one array, which at catalogue size lies in large pages. Also
// used by the catalogue reader for its URLs.
#include <cstddef>
#include <vector>

#include "platform/large_block.h"

namespace patchdb::detail {

class PositionTable {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    // The position of the first entry of `hash` for which `same(position)` holds, or kNone.
    template <typename Same>
    size_t Find(size_t hash, Same&& same) const {
        if (count_ == 0) return kNone;
        for (size_t i = hash & Mask(); slots_[i].stored != 0; i = (i + 1) & Mask())
            if (slots_[i].hash == hash && same(slots_[i].stored - 1)) return slots_[i].stored - 1;
        return kNone;
    }
    // Asks for the first slot of `hash` ahead of a Find or Insert, so that other work is done
    // while it comes from memory.
    void Prefetch(size_t hash) const {
        if (count_ != 0) __builtin_prefetch(&slots_[hash & Mask()]);
    }
    // Room for `count` entries without growing on the way.
    void Reserve(size_t count) {
        size_t slots = 1024;
        while (slots < count * 2) slots *= 2;
        if (slots > count_) Grow(slots);
    }
    void Insert(size_t hash, size_t position) {
        if ((size_ + 1) * 2 > count_) Grow(count_ == 0 ? 1024 : count_ * 2);
        ++size_;
        Place({hash, position + 1});
    }

private:
    // An empty slot is all zero bits, as fresh memory is: positions are stored plus one.
    struct Slot {
        size_t hash = 0;
        size_t stored = 0;
    };
    static constexpr size_t kLargeFrom = size_t{2} << 20;  // bytes; smaller tables take ordinary memory

    size_t Mask() const { return count_ - 1; }
    void Place(Slot slot) {
        size_t i = slot.hash & Mask();
        while (slots_[i].stored != 0) i = (i + 1) & Mask();
        slots_[i] = slot;
    }
    void Grow(size_t slots) {
        std::vector<Slot> small;
        platform::LargeBlock large;
        Slot* fresh = nullptr;
        if (slots * sizeof(Slot) >= kLargeFrom) large = platform::LargeBlock(slots * sizeof(Slot));
        if (large.Data()) {
            fresh = static_cast<Slot*>(large.Data());
        } else {
            small.resize(slots);
            fresh = small.data();
        }
        const Slot* old = slots_;
        const size_t oldCount = count_;
        slots_ = fresh;
        count_ = slots;
        for (size_t i = 0; i < oldCount; ++i)
            if (old[i].stored != 0) Place(old[i]);
        small_.swap(small);
        large_ = std::move(large);
    }

    Slot* slots_ = nullptr;
    size_t count_ = 0;  // slots, a power of two
    size_t size_ = 0;   // entries
    std::vector<Slot> small_;
    platform::LargeBlock large_;
};

}  // namespace patchdb::detail
