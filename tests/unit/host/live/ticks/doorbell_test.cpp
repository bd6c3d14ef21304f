// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/ticks/doorbell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

using namespace host;
using namespace std::chrono_literals;

// Checks a count that ring raises by one and that waitPast watches. The caller reads rings first
// and passes that count in, which is how a ring that came before the wait is still noticed.
TEST(Doorbell, AWaitForARingThatCameAlreadyReturnsAtOnceAndATimeoutGivesTheSameCount) {
    live::Doorbell bell;
    const uint32_t seen = bell.rings();
    EXPECT_EQ(bell.waitPast(seen, 1ms), seen);
    bell.ring();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(bell.waitPast(seen, 60s), seen + 1);
    // Half the timeout, so a wait that ran its full 60 s cannot pass.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
}

TEST(Doorbell, ARingFromAnotherThreadWakesTheWaiter) {
    live::Doorbell bell;
    const uint32_t seen = bell.rings();
    std::thread ringer([&] {
        // Gives the main thread time to be waiting already when the ring comes.
        std::this_thread::sleep_for(20ms);
        bell.ring();
    });
    const auto before = std::chrono::steady_clock::now();
    const uint32_t now = bell.waitPast(seen, 60s);
    ringer.join();
    EXPECT_EQ(now, seen + 1);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s)
        << "woken by the timeout, not the ring";
}
