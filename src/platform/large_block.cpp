#include "platform/large_block.h"

#include <sys/mman.h>

#include <cstdint>

#include <utility>

namespace platform {
namespace {
constexpr size_t kLargePage = size_t{2} << 20;
}

LargeBlock::LargeBlock(size_t bytes) {
    if (bytes == 0) return;
    // Large pages need large-page-aligned addresses: the mapping is made one page longer and
    // its unaligned ends are given back. Anonymous mappings are zeroed.
    const size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* mapped = mmap(nullptr, rounded + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
    if (aligned > start) munmap(mapped, aligned - start);
    if (const uintptr_t tail = start + rounded + kLargePage - (aligned + rounded); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + rounded), tail);
    data_ = reinterpret_cast<void*>(aligned);
    bytes_ = rounded;
    madvise(data_, bytes_, MADV_HUGEPAGE);  // a hint: ordinary pages where there are none
}

LargeBlock::~LargeBlock() {
    if (data_) munmap(data_, bytes_);
}

LargeBlock::LargeBlock(LargeBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

LargeBlock& LargeBlock::operator=(LargeBlock&& other) noexcept {
    if (this != &other) {
        if (data_) munmap(data_, bytes_);
        data_ = std::exchange(other.data_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

}  // namespace platform
