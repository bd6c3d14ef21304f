// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/keyboard_controller.h"
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <vector>

using platform::KeyboardController;
using platform::Machine;

namespace {

// Everything waiting, read as the show reads it.
std::vector<uint8_t> drain(Machine& m) {
    std::vector<uint8_t> codes;
    // Bit 0 of the status port says that a byte is waiting, and reading port 60h takes it out, so
    // the loop ends with an empty buffer.
    while ((m.bus().read(0x64) & 1) != 0) {
        codes.push_back(m.bus().read(0x60));
    }
    return codes;
}

} // namespace

TEST(KeyboardController, CodesWaitWhileIrq1IsMaskedAndGoToTheBiosOtherwise) {
    Machine m;
    m.keyboard().keyEvent(0x39); // IRQ1 open: the BIOS takes it
    EXPECT_EQ(m.keyboard().biosConsumed(), 1u);
    EXPECT_EQ(m.bus().read(0x64) & 1, 0);

    // Bit 1 of the mask at port 21h is IRQ1. Reading the mask first keeps the other lines as they
    // were.
    m.bus().write(0x21, m.bus().read(0x21) | 0x02);
    m.keyboard().keyEvent(0x39);
    m.keyboard().keyEvent(0xB9);
    EXPECT_EQ(m.bus().read(0x64) & 1, 1);
    EXPECT_EQ(m.bus().read(0x60), 0x39);
    EXPECT_EQ(m.bus().read(0x60), 0xB9);
    EXPECT_EQ(m.bus().read(0x64) & 1, 0);
}

TEST(KeyboardController, HoldsWhatAKeyboardHoldsAndDropsTheRest) {
    Machine m;
    m.bus().write(0x21, m.bus().read(0x21) | 0x02);
    std::vector<uint8_t> sent;
    for (uint8_t i = 0; i < 40; ++i) {
        // keyEvent tells whether the code was kept: 10h to 1Fh go in, 20h to 37h are refused.
        const bool kept = m.keyboard().keyEvent(0x10 + i);
        EXPECT_EQ(kept, i < KeyboardController::BUFFER_BYTES) << int(i);
        if (kept) {
            sent.push_back(0x10 + i);
        }
    }
    EXPECT_EQ(KeyboardController::BUFFER_BYTES, 16u);
    EXPECT_EQ(m.keyboard().dropped(), 40u - 16u);
    EXPECT_EQ(drain(m), sent); // the oldest 16, in order
    // Once read, there is room again.
    EXPECT_TRUE(m.keyboard().keyEvent(0x39));
    EXPECT_EQ(drain(m), std::vector<uint8_t>{0x39});
}

TEST(KeyboardController, AKeyPutFirstIsReadBeforeEveryCodeWaiting) {
    struct Case {
        unsigned waiting;
        std::size_t readAfterIt;
    };
    // Empty, some waiting, a full buffer (its newest then makes room).
    for (const Case c : {Case{0, 0}, Case{5, 5}, Case{16, 15}, Case{200, 15}}) {
        SCOPED_TRACE(c.waiting);
        Machine m;
        m.bus().write(0x21, m.bus().read(0x21) | 0x02);
        // The buffer stops at 16 codes, so 200 events leave it in the same state as 16.
        for (unsigned i = 0; i < c.waiting; ++i) {
            m.keyboard().keyEvent(0x39);
        }
        m.keyboard().keyEventFirst(0x01);
        const std::vector<uint8_t> codes = drain(m);
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.front(), 0x01);
        // In a full buffer the new key costs one old code: 16 waiting become 01h and 15 others,
        // while 5 waiting all stay.
        EXPECT_EQ(codes.size() - 1, c.readAfterIt);
    }
}
