// SPDX-License-Identifier: GPL-2.0-or-later
// The program's own heap: a fixed arena (32,000 bytes, as the show was built
// with), first fit, no per-block overhead; blocks start on 4-byte
// boundaries. The largest free block is what a caller may still get in one
// piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace platform {

class Heap {
  public:
    static constexpr std::size_t SHOW_HEAP_BYTES = 32000;

    explicit Heap(std::size_t bytes = SHOW_HEAP_BYTES);

    void* allocate(std::size_t bytes);
    void release(void* block);
    std::size_t largestFree() const;
    std::size_t blocksInUse() const { return blocks_.size(); }

  private:
    std::vector<uint8_t> arena_;
    std::map<std::size_t, std::size_t> blocks_; // offset -> size
};

} // namespace platform
