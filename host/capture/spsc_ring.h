// SPDX-License-Identifier: GPL-2.0-or-later
// A ring of preallocated slots between one producing and one consuming
// thread, without locks. The producer fills slots in place and makes them
// visible with publish() (one item or a batch at once); the consumer reads
// them in place and hands them back with release(). Either side sleeps on
// the other's counter only when it must.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace host::capture {

template <typename T> class SpscRing {
  public:
    // capacity must be a power of two.
    explicit SpscRing(std::size_t capacity) : slots_(new T[capacity]), mask_(capacity - 1) {}

    // Producer: the next free slot, waiting while the ring is full. Slots
    // taken since the last publish() count as used.
    T& claim() {
        const uint64_t tail = tail_.load(std::memory_order_acquire);
        if (written_ - tail > mask_) {
            publish();
            waitWhile(tail_, tail);
        }
        return slots_[written_++ & mask_];
    }
    // Producer: makes every claimed slot visible to the consumer.
    void publish() {
        if (head_.load(std::memory_order_relaxed) == written_) {
            return;
        }
        head_.store(written_, std::memory_order_release);
        head_.notify_one();
    }
    // Producer: nothing more will come; the consumer drains what is left.
    void close() {
        head_.store(written_ | CLOSED, std::memory_order_release);
        head_.notify_one();
    }

    // Consumer: how many published slots wait from read position on;
    // sleeps while there are none. 0 means closed and drained.
    std::size_t wait() {
        for (;;) {
            const uint64_t head = head_.load(std::memory_order_acquire);
            const uint64_t published = head & ~CLOSED;
            if (published != read_) {
                return static_cast<std::size_t>(published - read_);
            }
            if ((head & CLOSED) != 0) {
                return 0;
            }
            head_.wait(head, std::memory_order_acquire);
        }
    }
    // Consumer: the i-th waiting slot.
    T& at(std::size_t i) { return slots_[(read_ + i) & mask_]; }
    // Consumer: gives n slots back to the producer.
    void release(std::size_t n) {
        read_ += n;
        tail_.store(read_, std::memory_order_release);
        tail_.notify_one();
    }

  private:
    // Set in head_ by close(), so a sleeping consumer sees the change.
    static constexpr uint64_t CLOSED = uint64_t{1} << 63;

    static void waitWhile(std::atomic<uint64_t>& counter, uint64_t value) {
        counter.wait(value, std::memory_order_acquire);
    }

    std::unique_ptr<T[]> slots_;
    std::size_t mask_;
    // Producer's side.
    uint64_t written_ = 0;
    alignas(64) std::atomic<uint64_t> head_{0};
    alignas(64) std::atomic<uint64_t> tail_{0};
    // Consumer's side.
    alignas(64) uint64_t read_ = 0;
};

} // namespace host::capture
