// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstdint>

// Checks how the heap places blocks and reports the largest single piece left.
TEST(Heap, LargestFreeBlockIsWhatOnePieceCanStillHave) {
    platform::Heap heap(32000);
    EXPECT_EQ(heap.largestFree(), 32000u);
    void* index = heap.allocate(1024);
    void* data = heap.allocate(30974);
    ASSERT_NE(index, nullptr);
    ASSERT_NE(data, nullptr);
    // The two bytes left cannot start on a boundary: nothing more fits.
    EXPECT_EQ(heap.largestFree(), 0u);
    EXPECT_EQ(heap.allocate(1), nullptr);
    heap.release(data);
    // From 1024 to the end is 32000 - 1024 = 30976: the two stray bytes join the freed block.
    EXPECT_EQ(heap.largestFree(), 30976u);
    heap.release(index);
    EXPECT_EQ(heap.largestFree(), 32000u);
}

TEST(Heap, BlocksStartOnFourByteBoundaries) {
    platform::Heap heap(100);
    auto* odd = static_cast<uint8_t*>(heap.allocate(7));
    auto* next = static_cast<uint8_t*>(heap.allocate(4));
    // Seven bytes take up 8; the next 4 end at 12, leaving 88.
    EXPECT_EQ(next - odd, 8);
    EXPECT_EQ(heap.largestFree(), 88u);
}
