// SPDX-License-Identifier: GPL-2.0-or-later
// A wake-up call between threads: ring() from any thread (the audio callback
// and signal handlers included: it takes no lock, allocates nothing and
// never blocks), waitPast() blocks until it has been rung since a count the
// waiter saw. No ring can be missed between looking and waiting.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace host::live {

class Doorbell {
  public:
    // How often it has been rung so far (wraps).
    uint32_t rings() const { return rings_.load(std::memory_order_acquire); }
    void ring();
    // Returns once rings() differs from seen, or after timeout; gives rings().
    uint32_t waitPast(uint32_t seen, std::chrono::nanoseconds timeout);

  private:
    std::atomic<uint32_t> rings_{0};
};

} // namespace host::live
