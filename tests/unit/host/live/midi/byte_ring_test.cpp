// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/midi/byte_ring.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace host;

namespace {

using Bytes = std::vector<uint8_t>;

} // namespace

// Checks a fixed-size byte queue through the results of push and pop, first on one thread, where
// full and empty can be reached step by step, then with one thread pushing while another pops.
TEST(ByteRing, RefusesWhenFullAndKeepsOrderAcrossTheWrap) {
    live::ByteRing<4> ring;
    uint8_t b = 0;
    EXPECT_FALSE(ring.pop(b));
    for (uint8_t i = 1; i <= 4; ++i) {
        EXPECT_TRUE(ring.push(i));
    }
    EXPECT_FALSE(ring.push(5));
    ASSERT_TRUE(ring.pop(b));
    EXPECT_EQ(b, 1);
    // The one pop freed one place, which 6 takes; the refused 5 must not turn up below.
    EXPECT_TRUE(ring.push(6));
    Bytes out;
    while (ring.pop(b)) {
        out.push_back(b);
    }
    EXPECT_EQ(out, (Bytes{2, 3, 4, 6}));
    EXPECT_TRUE(ring.empty());
}

TEST(ByteRing, AWriterAndAReaderOnTwoThreadsLoseAndReorderNothing) {
    live::ByteRing<64> ring;
    constexpr uint32_t COUNT = 200000;
    std::thread writer([&] {
        for (uint32_t i = 0; i < COUNT;) {
            // A full ring refuses the byte, so i stays and the same byte is tried again.
            if (ring.push(uint8_t(i * 31))) {
                ++i;
            }
        }
    });
    uint32_t received = 0;
    bool inOrder = true;
    while (received < COUNT) {
        uint8_t b = 0;
        if (ring.pop(b)) {
            inOrder = inOrder && b == uint8_t(received * 31);
            ++received;
        }
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(ring.empty());
}
