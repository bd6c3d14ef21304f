// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/dos.h"

#include <cstdio>

namespace platform {

// Carves DOS memory blocks out of one byte vector, with blocks_ as an address-ordered map from
// first paragraph to size. A paragraph is 16 bytes, so each KiB gives 64 of them. A segment is a
// paragraph index plus FIRST_SEGMENT: allocate adds that offset, release and address take it off
// again.
Dos::Dos(uint32_t conventionalKiB)
    : memory_(std::size_t{conventionalKiB} * 1024), paragraphs_(conventionalKiB * 64) {}

uint16_t Dos::allocate(uint16_t paragraphs, uint16_t& segment) {
    ++requests_;
    // First fit, as DOS does by default.
    uint32_t candidate = 0;
    // candidate is the end of the previous block, so first - candidate is the gap before this one.
    // With blocks at 0 (size 4) and 10, a request for 6 stops at candidate 4.
    for (const auto& [first, size] : blocks_) {
        if (first - candidate >= paragraphs) {
            break;
        }
        candidate = first + size;
    }
    // A zero request fits before the first block and could land on its key, so it must be refused
    // before blocks_ is written.
    if (candidate + paragraphs > paragraphs_ || paragraphs == 0) {
        return ERROR_INSUFFICIENT_MEMORY;
    }
    blocks_[candidate] = paragraphs;
    segment = static_cast<uint16_t>(FIRST_SEGMENT + candidate);
    return 0;
}

uint16_t Dos::release(uint16_t segment) {
    if (segment < FIRST_SEGMENT) {
        return ERROR_INVALID_BLOCK;
    }
    const auto found = blocks_.find(segment - FIRST_SEGMENT);
    if (found == blocks_.end()) {
        return ERROR_INVALID_BLOCK;
    }
    blocks_.erase(found);
    return 0;
}

uint8_t* Dos::address(uint16_t segment) {
    if (segment < FIRST_SEGMENT || uint32_t(segment - FIRST_SEGMENT) >= paragraphs_) {
        return nullptr;
    }
    return memory_.data() + std::size_t{uint32_t(segment - FIRST_SEGMENT)} * 16;
}

void Dos::writeLine(std::string_view text) {
    if (lineSink_) {
        lineSink_(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace platform
