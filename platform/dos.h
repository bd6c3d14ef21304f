// SPDX-License-Identifier: GPL-2.0-or-later
// DOS services: memory blocks in paragraphs out of a configurable amount of
// conventional memory, the interrupt vector table, and line output.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

namespace platform {

using InterruptRoutine = void (*)();

class Dos {
  public:
    static constexpr uint16_t ERROR_INSUFFICIENT_MEMORY = 8;
    static constexpr uint16_t ERROR_INVALID_BLOCK = 9;
    // Where the pool starts in the segment space; any value works.
    static constexpr uint16_t FIRST_SEGMENT = 0x1000;

    explicit Dos(uint32_t conventionalKiB);

    uint16_t allocate(uint16_t paragraphs, uint16_t& segment);
    // Every allocation request so far, granted or not.
    uint32_t allocationRequests() const { return requests_; }
    uint16_t release(uint16_t segment);
    uint8_t* address(uint16_t segment);
    std::size_t blocksInUse() const { return blocks_.size(); }

    // The tick source reads vector 8 on its own thread while the show sets it.
    InterruptRoutine vector(uint8_t n) const { return vectors_[n].load(std::memory_order_acquire); }
    void setVector(uint8_t n, InterruptRoutine routine) {
        vectors_[n].store(routine, std::memory_order_release);
    }

    void writeLine(std::string_view text);
    // Replaces standard output for lines, for tests and hosts.
    void setLineSink(std::function<void(std::string_view)> sink) { lineSink_ = std::move(sink); }

  private:
    std::vector<uint8_t> memory_;
    uint32_t paragraphs_;
    std::map<uint32_t, uint32_t> blocks_; // first paragraph -> size in paragraphs
    uint32_t requests_ = 0;
    std::array<std::atomic<InterruptRoutine>, 256> vectors_{};
    std::function<void(std::string_view)> lineSink_;
};

} // namespace platform
