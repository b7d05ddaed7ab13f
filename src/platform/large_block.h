#pragma once
// Memory for a large table read at random places (a hash table of a whole catalogue): with
// ordinary pages nearly every read also misses the address translation cache, which costs
// as much again as the read; this block asks the system for large pages where it has them.
#include <cstddef>

namespace platform {

class LargeBlock {
public:
    LargeBlock() = default;
    // `bytes` bytes, zeroed; a block that cannot be had is empty (Data() is null).
    explicit LargeBlock(size_t bytes);
    ~LargeBlock();
    LargeBlock(LargeBlock&& other) noexcept;
    LargeBlock& operator=(LargeBlock&& other) noexcept;
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;

    void* Data() const { return data_; }

private:
    void* data_ = nullptr;
    size_t bytes_ = 0;
};

}  // namespace platform
