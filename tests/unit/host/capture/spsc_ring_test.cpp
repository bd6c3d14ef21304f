// SPDX-License-Identifier: GPL-2.0-or-later
// The ring between the show's thread and a writer's.
#include "host/capture/spsc_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

using namespace host;

TEST(SpscRing, EveryItemArrivesOnceInOrderAcrossThreads) {
    capture::SpscRing<uint64_t> ring(64);
    constexpr uint64_t ITEMS = 200000;
    std::vector<uint64_t> received;
    received.reserve(ITEMS);
    std::thread consumer([&] {
        while (const std::size_t n = ring.wait()) {
            for (std::size_t i = 0; i < n; ++i) {
                received.push_back(ring.at(i));
            }
            ring.release(n);
        }
    });
    for (uint64_t i = 0; i < ITEMS; ++i) {
        ring.claim() = i;
        if (i % 7 == 0) {
            ring.publish(); // batches of all sizes, and waits on a full ring
        }
    }
    ring.close();
    consumer.join();
    ASSERT_EQ(received.size(), ITEMS);
    for (uint64_t i = 0; i < ITEMS; ++i) {
        ASSERT_EQ(received[i], i);
    }
}
