// SPDX-License-Identifier: GPL-2.0-or-later
// When the latest timer tick is due on the monotonic clock: written by the
// thread that delivers the ticks, read by the show's thread, which shows each
// frame a fixed moment after the tick it was drawn for, so frames reach the
// screen evenly however the ticks bunch up in the audio callbacks.
#pragma once

#include <atomic>
#include <chrono>

namespace host::live {

class LatestTick {
  public:
    using Clock = std::chrono::steady_clock;

    void set(Clock::time_point due) {
        rep_.store(due.time_since_epoch().count(), std::memory_order_release);
    }
    // The clock's epoch until the first tick.
    Clock::time_point latest() const {
        return Clock::time_point(Clock::duration(rep_.load(std::memory_order_acquire)));
    }

  private:
    std::atomic<Clock::rep> rep_{0};
    static_assert(std::atomic<Clock::rep>::is_always_lock_free, "set from the audio callback");
};

} // namespace host::live
