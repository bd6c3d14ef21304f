// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/ticks/doorbell.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace host::live {

// Threads meet on one atomic counter that doubles as a futex word: ringing adds one and wakes the
// sleepers, and waiting sleeps in the kernel for as long as the counter equals the count the
// caller saw. The counter carries the news and the system call only ends the sleep. So a ring that
// finds nobody asleep still shows to a later waiter that passes an older count.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "the futex word must be a plain 32-bit word");

namespace {

uint32_t* word(std::atomic<uint32_t>& a) {
    return reinterpret_cast<uint32_t*>(&a);
}

} // namespace

void Doorbell::ring() {
    // The count must go up before the wake: a waiter woken first could find the old value and
    // sleep again.
    rings_.fetch_add(1, std::memory_order_acq_rel);
    syscall(SYS_futex, word(rings_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

uint32_t Doorbell::waitPast(uint32_t seen, std::chrono::nanoseconds timeout) {
    using Clock = std::chrono::steady_clock;
    // Fixed once, so a wake-up that leaves the count unchanged, such as a signal, does not start
    // the timeout over.
    const auto deadline = Clock::now() + timeout;
    uint32_t now = rings();
    while (now == seen) {
        const auto left = deadline - Clock::now();
        if (left <= std::chrono::nanoseconds::zero()) {
            break;
        }
        const auto secs = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec relative{static_cast<time_t>(secs.count()),
                                static_cast<long>((left - secs).count())};
        // The kernel compares the word with seen before sleeping, so a ring
        // that came after the load above wakes us at once.
        syscall(SYS_futex, word(rings_), FUTEX_WAIT_PRIVATE, seen, &relative, nullptr, 0);
        now = rings();
    }
    return now;
}

} // namespace host::live
