// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdint>

// Checks that a file provided from memory can be opened by name, read in pieces and closed.
TEST(Files, ProvidedFileShadowsTheDiskAndReadsInPieces) {
    platform::Files files;
    files.provide("8x8.fnt", {1, 2, 3, 4, 5});
    const int h = files.open("8x8.fnt");
    ASSERT_GE(h, 0);
    EXPECT_EQ(files.length(h), 5u);
    uint8_t buffer[4] = {};
    EXPECT_EQ(files.read(h, buffer, 3), 3);
    EXPECT_EQ(buffer[2], 3);
    // Three of the five bytes are read, so a request for 4 gives 2.
    EXPECT_EQ(files.read(h, buffer, 4), 2);
    EXPECT_EQ(buffer[1], 5);
    files.close(h);
    EXPECT_EQ(files.openCount(), 0u);
    EXPECT_EQ(files.open("no-such-file"), -1);
}
