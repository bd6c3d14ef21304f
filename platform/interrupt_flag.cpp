// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/interrupt_flag.h"

namespace platform {

void InterruptFlag::disable() {
    const std::thread::id me = std::this_thread::get_id();
    if (owner_.load(std::memory_order_acquire) == me) {
        return;
    }
    std::thread::id none{};
    // Held for a handful of port writes or one timer tick: spinning briefly
    // and then yielding costs less than a sleeping lock would.
    int spins = 0;
    while (!owner_.compare_exchange_weak(none, me, std::memory_order_acquire)) {
        none = std::thread::id{};
        if (++spins > 64) {
            std::this_thread::yield();
        }
    }
}

void InterruptFlag::enable() {
    const std::thread::id me = std::this_thread::get_id();
    std::thread::id expected = me;
    owner_.compare_exchange_strong(expected, std::thread::id{}, std::memory_order_release);
}

bool InterruptFlag::disabledOnThisThread() const {
    return owner_.load(std::memory_order_acquire) == std::this_thread::get_id();
}

} // namespace platform
