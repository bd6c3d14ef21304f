// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/heap.h"

#include <algorithm>

namespace platform {

namespace {
// Blocks start on 4-byte boundaries, as a real allocator's would, so a block
// of 32-bit values is always aligned.
constexpr std::size_t ALIGN = 4;
// Adding 3 and clearing the low two bits rounds up: 5 becomes 8, and 8 stays 8. The mask works
// only while ALIGN is a power of two.
std::size_t alignUp(std::size_t offset) {
    return (offset + ALIGN - 1) & ~(ALIGN - 1);
}
} // namespace

Heap::Heap(std::size_t bytes) : arena_(bytes) {}

void* Heap::allocate(std::size_t bytes) {
    std::size_t candidate = 0;
    for (const auto& [offset, size] : blocks_) {
        // Both values are unsigned, so the order is tested first to keep the subtraction from
        // wrapping.
        if (offset >= candidate && offset - candidate >= bytes) {
            break;
        }
        candidate = alignUp(offset + size);
    }
    if (bytes == 0 || candidate + bytes > arena_.size()) {
        return nullptr;
    }
    blocks_[candidate] = bytes;
    return arena_.data() + candidate;
}

void Heap::release(void* block) {
    if (block == nullptr) {
        return;
    }
    blocks_.erase(static_cast<std::size_t>(static_cast<uint8_t*>(block) - arena_.data()));
}

// Walks the same aligned gaps as allocate, so a request for exactly the returned size succeeds
// unless it is 0.
std::size_t Heap::largestFree() const {
    std::size_t largest = 0;
    std::size_t candidate = 0;
    for (const auto& [offset, size] : blocks_) {
        if (offset > candidate) {
            largest = std::max(largest, offset - candidate);
        }
        candidate = alignUp(offset + size);
    }
    // Rounding up the last block's end can pass the end of the arena, as when a 10-byte arena is
    // filled and candidate becomes 12; the comparison keeps the subtraction from wrapping.
    return candidate < arena_.size() ? std::max(largest, arena_.size() - candidate) : largest;
}

} // namespace platform
