// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/mpu.h"
#include "tests/support/music_bus.h"
#include "tests/support/recorders.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

using platform::PortAccess;
using namespace music_bus;

// Runs the MPU-401 routines on a simulated machine and compares their port traffic in order.
// mpuReset sends FFh and 3Fh to the command port 331h, reads 330h after each, then sends the MIDI
// byte FFh to 330h. With an interface present, status reads of 331h come between these steps;
// without one, the first wait runs out and sets mpuWaitDisabled, which later calls obey.
// lastMidiNote carries a channel's note from one midiNote call to the next.
TEST(Mpu, ResetWithAnInterfaceWaitsForEachAcknowledgeAndEntersUartMode) {
    TestPc pc;
    PortRecorder recorder(pc.machine.bus());
    mpuReset();
    // The model acknowledges at once and is never busy: one status read per wait.
    const std::vector<PortAccess> expected = {
        {Out, 0x331, 0xFF}, {In, 0x331, 0x3F}, {In, 0x330, 0xFE}, {Out, 0x331, 0x3F},
        {In, 0x331, 0x3F},  {In, 0x330, 0xFE}, {In, 0x331, 0xBF}, {Out, 0x330, 0xFF},
    };
    // In the status byte a clear bit 7 means that a byte can be read and a clear bit 6 that one
    // can be written. 3Fh therefore announces the acknowledge FEh, and BFh says that none is left
    // and the data port takes a byte.
    EXPECT_EQ(mpuAccesses(recorder.log), expected);
    EXPECT_FALSE(mpuWaitDisabled);
    EXPECT_TRUE(pc.machine.mpu().uartMode());
}

TEST(Mpu, WithoutAnInterfaceOneWaitOf255ReadsThenNoStatusReadsEver) {
    TestPc pc(platform::MachineConfig{640, false});
    PortRecorder recorder(pc.machine.bus());
    mpuReset();
    const std::vector<PortAccess> accesses = mpuAccesses(recorder.log);
    // The command, the wait that runs out, and the four accesses left of the reset, which carries
    // on regardless.
    ASSERT_EQ(accesses.size(), 1u + 255u + 4u);
    EXPECT_EQ(accesses.front(), (PortAccess{Out, 0x331, 0xFF}));
    for (std::size_t i = 1; i <= 255; ++i) {
        EXPECT_EQ(accesses[i], (PortAccess{In, 0x331, 0xFF})) << i;
    }
    EXPECT_EQ(std::vector<PortAccess>(accesses.begin() + 256, accesses.end()),
              (std::vector<PortAccess>{
                  {In, 0x330, 0xFF}, {Out, 0x331, 0x3F}, {In, 0x330, 0xFF}, {Out, 0x330, 0xFF}}));
    EXPECT_TRUE(mpuWaitDisabled);

    // Notes and the reset at the end of the show go out without a handshake.
    recorder.log.clear();
    midiProgramChange(5, 32);
    // This is the first note on channel 5, so no note-off (85h) comes before its 95h.
    midiNote(5, 40);
    mpuReset();
    EXPECT_EQ(statusReads(recorder.log), 0u);
    EXPECT_EQ(mpuAccesses(recorder.log), (std::vector<PortAccess>{{Out, 0x330, 0xC5},
                                                                  {Out, 0x330, 32},
                                                                  {Out, 0x330, 0x95},
                                                                  {Out, 0x330, 40},
                                                                  {Out, 0x330, 0x7F},
                                                                  {Out, 0x331, 0xFF},
                                                                  {In, 0x330, 0xFF},
                                                                  {Out, 0x331, 0x3F},
                                                                  {In, 0x330, 0xFF},
                                                                  {Out, 0x330, 0xFF}}));
}

TEST(Mpu, TheFirstNoteOnAChannelSendsNoNoteOffLaterOnesEndThePreviousNote) {
    TestPc pc;
    mpuReset();
    PortRecorder recorder(pc.machine.bus());
    struct Case {
        uint8_t channel;
        uint8_t note;
        std::vector<uint8_t> bytes;
    };
    // The rows run in order and build on each other: the last one ends note 62, set two rows
    // earlier on channel 3, not the 87 that channel 8 played in between.
    const std::vector<Case> cases = {
        {3, 60, {0x93, 60, 0x7F}},
        {3, 62, {0x83, 60, 0x7F, 0x93, 62, 0x7F}},
        {3, 62, {0x83, 62, 0x7F, 0x93, 62, 0x7F}}, // the same note again
        {8, 87, {0x98, 87, 0x7F}},                 // other channels keep their own note
        {3, 37, {0x83, 62, 0x7F, 0x93, 37, 0x7F}},
    };
    for (const Case& c : cases) {
        recorder.log.clear();
        midiNote(c.channel, c.note);
        EXPECT_EQ(midiBytes(recorder.log), c.bytes) << int(c.channel) << " " << int(c.note);
        // Every byte waits for the interface once, with full status every time.
        EXPECT_EQ(statusReads(recorder.log), c.bytes.size());
        EXPECT_EQ(lastMidiNote[c.channel], c.note);
    }
    recorder.log.clear();
    midiProgramChange(5, 117);
    EXPECT_EQ(midiBytes(recorder.log), (std::vector<uint8_t>{0xC5, 117}));
}
