// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/machine.h"
#include "platform/mpu401.h"
#include "tests/support/recorders.h"

#include <gtest/gtest.h>

#include <vector>

using platform::Machine;
using platform::MachineConfig;

// Checks the MPU-401's command and data ports, with the interface present and absent.
TEST(Mpu401, PresentAcknowledgesCommandsAndPassesUartBytes) {
    Machine m;
    MidiRecorder midi;
    m.mpu().setSink(&midi);
    EXPECT_EQ(m.bus().read(0x331) & 0xC0, 0x80); // ready, nothing to read
    m.bus().write(0x331, 0xFF);
    // Bit 7 is low while a byte waits, here the acknowledge FEh.
    EXPECT_EQ(m.bus().read(0x331) & 0x80, 0);
    EXPECT_EQ(m.bus().read(0x330), 0xFE);
    m.bus().write(0x330, 0x90); // not in UART mode yet: dropped
    m.bus().write(0x331, 0x3F);
    EXPECT_EQ(m.bus().read(0x330), 0xFE);
    // Command 3Fh has switched to UART mode, so this byte reaches the sink.
    m.bus().write(0x330, 0x91);
    EXPECT_EQ(midi.bytes, (std::vector<uint8_t>{0x91}));
}

TEST(Mpu401, AbsentStatusAlwaysHasBothBitsSet) {
    MachineConfig config;
    config.mpuPresent = false;
    Machine m(config);
    m.bus().write(0x331, 0xFF);
    // Both bits set mean neither ready to write nor data to read.
    EXPECT_EQ(m.bus().read(0x331) & 0xC0, 0xC0);
}
