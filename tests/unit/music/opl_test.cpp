// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/music.h"
#include "music/opl.h"
#include "tests/support/music_bus.h"
#include "tests/support/recorders.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <cstring>

using platform::PortAccess;
using namespace music_bus;

namespace {

// Pins down the port traffic and bookkeeping of the OPL register layer. oplWrite goes to the chip
// at once and is remembered in oplWritten, while oplImage holds the values wanted next; oplFlush
// sends the registers where the two differ. The tests fill the image, let a reset or a direct
// write change the written side, and compare the bus log. Where setup itself writes registers, the
// recorder is made after it, so that those writes stay out of the log.
class OplTest : public ::testing::Test {
  protected:
    // An image that agrees with what the reset writes.
    void imageAsAfterReset() { std::memset(oplImage + 0x40, 0x3F, 0x20); }
    // GoogleTest builds a new fixture for each test, so the chip's registers start afresh.
    TestPc pc;
};

} // namespace

TEST_F(OplTest, AWriteIsRegisterSixDelayReadsValueThirtyFiveDelayReads) {
    PortRecorder recorder(pc.machine.bus());
    oplWrite(0xB3, 0x2D);

    // One select, 6 reads, one value and 35 reads: 43 accesses in all.
    std::vector<PortAccess> expected = {{Out, 0x388, 0xB3}};
    expected.insert(expected.end(), 6, PortAccess{In, 0x3C0, 0xFF});
    expected.push_back({Out, 0x389, 0x2D});
    expected.insert(expected.end(), 35, PortAccess{In, 0x3C0, 0xFF});
    // The delay port's value is not part of the behaviour; compare the rest.
    ASSERT_EQ(recorder.log.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(recorder.log[i].kind, expected[i].kind) << i;
        EXPECT_EQ(recorder.log[i].port, expected[i].port) << i;
        if (expected[i].kind == Out) {
            EXPECT_EQ(recorder.log[i].value, expected[i].value) << i;
        }
    }
    EXPECT_EQ(oplWritten[0xB3], 0x2D);
    // A direct write leaves the image alone, so the two copies now differ and the next flush would
    // send the image's 00h.
    EXPECT_EQ(oplImage[0xB3], 0x00);
    EXPECT_EQ(pc.machine.opl().registers()[0xB3], 0x2D);
}

TEST_F(OplTest, ResetWrites3FhToTheLevelsAndZeroEverywhereElseButRegister00h) {
    oplImage[0x43] = 0x12;
    oplImage[0xA0] = 0x55;
    PortRecorder recorder(pc.machine.bus());
    oplResetRegisters();

    const std::vector<OplWrite> writes = oplWrites(recorder.log);
    // Registers 01h to FFh make 255 writes, so entry i belongs to register i + 1.
    ASSERT_EQ(writes.size(), 255u);
    std::size_t levels = 0;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const unsigned reg = i + 1;
        EXPECT_EQ(writes[i].reg, reg);
        const bool level = reg >= 0x40 && reg <= 0x5F;
        EXPECT_EQ(writes[i].value, level ? 0x3F : 0x00) << std::hex << reg;
        levels += writes[i].value == 0x3F;
        EXPECT_EQ(oplWritten[reg], writes[i].value);
    }
    EXPECT_EQ(levels, 32u);
    EXPECT_EQ(oplWritten[0x00], 0x00);
    // The image is the player's, not the reset's.
    EXPECT_EQ(oplImage[0x43], 0x12);
    EXPECT_EQ(oplImage[0xA0], 0x55);
}

TEST_F(OplTest, FlushSendsOnlyChangedRegistersInAscendingOrder) {
    oplResetRegisters();
    imageAsAfterReset();
    oplImage[0xC3] = 0x0E; // changed
    oplImage[0xB3] = 0x2D;
    oplImage[0x23] = 0x11;
    oplImage[0x43] = 0x3F; // equal to what the reset wrote
    oplImage[0xA3] = 0x41;
    oplImage[0x60] = 0x77; // changed and changed back
    oplImage[0x60] = 0x00;

    PortRecorder recorder(pc.machine.bus());
    oplFlush();
    EXPECT_EQ(oplWrites(recorder.log),
              (std::vector<OplWrite>{{0x23, 0x11}, {0xA3, 0x41}, {0xB3, 0x2D}, {0xC3, 0x0E}}));

    recorder.log.clear();
    // The first flush made the written copy equal to the image. The log stays wholly empty,
    // without even a delay read.
    oplFlush();
    EXPECT_TRUE(recorder.log.empty());
}

TEST_F(OplTest, ADirectWriteMakesTheNextFlushSendTheImageAgain) {
    oplImage[0xB2] = 0x31;
    // This brings 31h to the chip before recording starts; otherwise the last flush would have a
    // reason to send it even without the direct write.
    oplFlush();
    PortRecorder recorder(pc.machine.bus());
    // Key off on the chip now, with the image unchanged: the key-on goes out again.
    oplWrite(0xB2, 0x00);
    oplFlush();
    EXPECT_EQ(oplWrites(recorder.log), (std::vector<OplWrite>{{0xB2, 0x00}, {0xB2, 0x31}}));
}

TEST_F(OplTest, AfterMusicResetAFlushSendsEveryImageEntryTheResetChanged) {
    imageAsAfterReset();
    oplImage[0x20] = 0x01;
    oplImage[0x43] = 0x3F; // what the reset writes: stays quiet
    oplImage[0x40] = 0x10;
    oplImage[0xB0] = 0x2A;
    // The chip has to hold the image first, so that the differences found below come from the
    // reset alone. musicReset leaves the image as it is.
    oplFlush();
    musicReset();
    PortRecorder recorder(pc.machine.bus());
    oplFlush();
    EXPECT_EQ(oplWrites(recorder.log),
              (std::vector<OplWrite>{{0x20, 0x01}, {0x40, 0x10}, {0xB0, 0x2A}}));
}
