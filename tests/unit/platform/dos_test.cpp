// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/dos.h"
#include "platform/machine.h"

#include <gtest/gtest.h>

using platform::Machine;
using platform::MachineConfig;

// Checks that the DOS allocator shares out a pool of fixed size and answers a failed call with an
// error code.
TEST(Dos, BlocksComeFromTheConfiguredPoolWithDosErrorCodes) {
    Machine m(MachineConfig{128, true});
    uint16_t a = 0, b = 0, c = 0;
    EXPECT_EQ(m.dos().allocate(4096, a), 0);
    EXPECT_EQ(m.dos().allocate(4096, b), 0);
    // Sizes are in 16-byte paragraphs: two blocks of 4096 fill the 128 KB.
    EXPECT_EQ(m.dos().allocate(4096, c), platform::Dos::ERROR_INSUFFICIENT_MEMORY);
    EXPECT_EQ(b - a, 4096);
    EXPECT_EQ(m.dos().release(a), 0);
    EXPECT_EQ(m.dos().release(a), platform::Dos::ERROR_INVALID_BLOCK);
    EXPECT_EQ(m.dos().allocate(4096, c), 0);
    EXPECT_EQ(c, a); // first fit reuses the hole
    // The refused request counts as well.
    EXPECT_EQ(m.dos().allocationRequests(), 4u);
}
