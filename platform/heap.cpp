#include "platform/heap.h"

#include <algorithm>

namespace platform {

Heap::Heap(std::size_t bytes) : arena_(bytes) {}

void* Heap::allocate(std::size_t bytes) {
    std::size_t candidate = 0;
    for (const auto& [offset, size] : blocks_) {
        if (offset - candidate >= bytes) {
            break;
        }
        candidate = offset + size;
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

std::size_t Heap::largestFree() const {
    std::size_t largest = 0;
    std::size_t candidate = 0;
    for (const auto& [offset, size] : blocks_) {
        largest = std::max(largest, offset - candidate);
        candidate = offset + size;
    }
    return std::max(largest, arena_.size() - candidate);
}

} // namespace platform
