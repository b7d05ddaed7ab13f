#pragma once
// A hash table of positions: each entry is a key's hash and the position of the item that
// holds the key (a record of the list), so the table neither copies keys nor allocates per
// entry. Open addressing in one array. Also used by the catalogue reader for its URLs.
#include <cstddef>
#include <vector>

namespace patchdb::detail {

class PositionTable {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    // The position of the first entry of `hash` for which `same(position)` holds, or kNone.
    template <typename Same>
    size_t Find(size_t hash, Same&& same) const {
        if (slots_.empty()) return kNone;
        for (size_t i = hash & Mask(); slots_[i].position != kNone; i = (i + 1) & Mask())
            if (slots_[i].hash == hash && same(slots_[i].position)) return slots_[i].position;
        return kNone;
    }
    // Room for `count` entries without growing on the way.
    void Reserve(size_t count) {
        size_t slots = 1024;
        while (slots < count * 2) slots *= 2;
        if (slots > slots_.size()) Grow(slots);
    }
    void Insert(size_t hash, size_t position) {
        if ((size_ + 1) * 2 > slots_.size()) Grow(slots_.empty() ? 1024 : slots_.size() * 2);
        ++size_;
        Place({hash, position});
    }

private:
    struct Slot {
        size_t hash = 0;
        size_t position = kNone;
    };
    size_t Mask() const { return slots_.size() - 1; }
    void Place(Slot slot) {
        size_t i = slot.hash & Mask();
        while (slots_[i].position != kNone) i = (i + 1) & Mask();
        slots_[i] = slot;
    }
    void Grow(size_t slots) {
        std::vector<Slot> old(slots);
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.position != kNone) Place(slot);
    }

    std::vector<Slot> slots_;
    size_t size_ = 0;
};

}  // namespace patchdb::detail
