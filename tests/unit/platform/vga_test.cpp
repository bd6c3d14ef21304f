// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/machine.h"
#include "platform/vga.h"

#include <gtest/gtest.h>

#include <vector>

using platform::Machine;

// Drives the display adapter through its DAC ports and through direct calls. Palette data moves on
// to the next entry by itself, and a mode set wipes the memory and reports its mode number.
TEST(Vga, DacTakesIndexThenThreeLevelsAndMovesOn) {
    Machine m;
    m.bus().write(0x3C8, 254);
    // Three levels complete entry 254, so the fourth lands in 255 without a new index.
    for (uint8_t v : {1, 2, 3, 0xFF, 0x40, 0x3F}) {
        m.bus().write(0x3C9, v);
    }
    const auto& dac = m.vga().dac();
    EXPECT_EQ(dac[254 * 3 + 0], 1);
    EXPECT_EQ(dac[254 * 3 + 2], 3);
    // Only six bits reach the converter.
    EXPECT_EQ(dac[255 * 3 + 0], 0x3F);
    EXPECT_EQ(dac[255 * 3 + 1], 0x00);
    EXPECT_EQ(dac[255 * 3 + 2], 0x3F);
    m.bus().write(0x3C7, 254);
    EXPECT_EQ(m.bus().read(0x3C9), 1);
}

TEST(Vga, ModeSetClearsMemoryAndTellsTheObserver) {
    Machine m;
    std::vector<uint8_t> modes;
    m.vga().setModeObserver([&](uint8_t mode) { modes.push_back(mode); });
    m.vga().memory()[100] = 9;
    m.vga().setMode(0x13);
    m.vga().setMode(0x03);
    EXPECT_EQ(m.vga().memory()[100], 0);
    EXPECT_EQ(modes, (std::vector<uint8_t>{0x13, 0x03}));
}
