// SPDX-License-Identifier: GPL-2.0-or-later
// A fixed ring of bytes for one writer and one reader on different threads.
// Neither side allocates, locks or waits: a full ring refuses the bytes.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace host::live {

template <std::size_t CAPACITY> class ByteRing {
    static_assert((CAPACITY & (CAPACITY - 1)) == 0, "a power of two, so indices wrap cleanly");

  public:
    bool push(uint8_t byte) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == CAPACITY) {
            return false;
        }
        bytes_[head % CAPACITY] = byte;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // All of them, or none when they do not fit.
    bool pushAll(const uint8_t* bytes, std::size_t count) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (CAPACITY - (head - tail_.load(std::memory_order_acquire)) < count) {
            return false;
        }
        for (std::size_t i = 0; i < count; ++i) {
            bytes_[(head + i) % CAPACITY] = bytes[i];
        }
        head_.store(head + count, std::memory_order_release);
        return true;
    }

    bool pop(uint8_t& byte) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) {
            return false;
        }
        byte = bytes_[tail % CAPACITY];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    bool empty() const {
        return tail_.load(std::memory_order_acquire) == head_.load(std::memory_order_acquire);
    }

  private:
    std::array<uint8_t, CAPACITY> bytes_{};
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

} // namespace host::live
