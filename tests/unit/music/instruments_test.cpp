// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/instruments.h"
#include "music/music.h"
#include "music/opl.h"
#include "music/song_data.h"
#include "music/song_format.h"
#include "tests/support/music_bus.h"
#include "tests/support/recorders.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>

using namespace music_bus;

namespace {

// Gives channels their instruments and checks what reaches three places: the register image
// oplImage, the chip's ports and the MIDI port. A voice is first written into the image, while the
// key-off and the program change go out at once; oplFlush later sends the registers whose image
// differs from oplWritten, the values the chip last got. The image and the tables are globals, so
// each test starts from a music reset and takes its snapshot or recorder just before the call it
// examines.
class InstrumentsTest : public ::testing::Test {
  protected:
    // The member pc is built before this body runs, although it is declared last, so the reset
    // already has its machine.
    InstrumentsTest() { musicReset(); }

    // A register rewritten with the value it already held gives no entry here, so a test that
    // cares about such a register has to look at oplImage itself.
    std::map<unsigned, uint8_t> imageChanges(const std::array<uint8_t, 256>& before) const {
        std::map<unsigned, uint8_t> changed;
        for (unsigned reg = 0; reg < 256; ++reg) {
            if (oplImage[reg] != before[reg]) {
                changed[reg] = oplImage[reg];
            }
        }
        return changed;
    }
    std::array<uint8_t, 256> image() const {
        std::array<uint8_t, 256> copy;
        std::memcpy(copy.data(), oplImage, 256);
        return copy;
    }

    TestPc pc;
};

} // namespace

// A row holds modulator and carrier bytes in pairs for registers 20h, 40h, 60h, 80h and E0h, then
// one byte for C0h. The comparison needs the table entries to be packed at 11 bytes each.
TEST_F(InstrumentsTest, TheSongHoldsItsFourVoicesAndTheirPrograms) {
    const uint8_t expected[4][11] = {
        {0x32, 0x11, 0x44, 0x00, 0xF8, 0xF5, 0xFF, 0x7F, 0x00, 0x00, 0x0E},
        {0x02, 0x02, 0x22, 0x00, 0xF2, 0xF5, 0x13, 0x43, 0x00, 0x00, 0x0E},
        {0x05, 0x01, 0x4E, 0x00, 0xDA, 0xF9, 0x25, 0x15, 0x00, 0x00, 0x0A},
        {0x11, 0x01, 0x8A, 0x40, 0xF1, 0xF1, 0x11, 0xB3, 0x00, 0x00, 0x01},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::memcmp(&instrumentTable[i], expected[i], 11), 0) << "instrument " << i + 1;
    }
    EXPECT_EQ(std::vector<uint8_t>(midiProgramTable, midiProgramTable + 4),
              (std::vector<uint8_t>{12, 117, 0, 32}));
}

TEST_F(InstrumentsTest, InstrumentFourOnChannelZeroFillsTheImageAndKeysOffAtOnce) {
    oplImage[0xB0] = 0x2D; // a note was sounding
    // Brings the chip level with the image, so that what the second flush sends below comes from
    // the instrument change alone.
    oplFlush();
    const auto before = image();
    PortRecorder recorder(pc.machine.bus());
    setChannelInstrument(0, 3);

    // The voice's carrier level byte is 40h, yet 43h gets 7Fh: the upper two bits, key scaling,
    // are kept and the six level bits are set to 3Fh, the quietest, so 40h | 3Fh = 7Fh.
    EXPECT_EQ(imageChanges(before), (std::map<unsigned, uint8_t>{{0x20, 0x11},
                                                                 {0x23, 0x01},
                                                                 {0x40, 0x8A},
                                                                 {0x43, 0x7F},
                                                                 {0x60, 0xF1},
                                                                 {0x63, 0xF1},
                                                                 {0x80, 0x11},
                                                                 {0x83, 0xB3},
                                                                 {0xC0, 0x01}}));
    // E0h and E3h hold 00h, as before: the image did not need to change.
    EXPECT_EQ(oplImage[0xE0], 0x00);
    EXPECT_EQ(oplImage[0xE3], 0x00);
    EXPECT_EQ(oplImage[0xB0], 0x2D); // pitch and key-on are the note's, not the voice's
    EXPECT_EQ(channelOperators[0].carrierLevel, 63);
    // 20h is program 32, the fourth entry of midiProgramTable: the same index picks the OPL voice
    // and the MIDI program.
    EXPECT_EQ(midiBytes(recorder.log), (std::vector<uint8_t>{0xC0, 0x20}));
    // Only the key-off reaches the chip before the flush.
    EXPECT_EQ(oplWrites(recorder.log), (std::vector<OplWrite>{{0xB0, 0x0D}}));

    recorder.log.clear();
    oplFlush();
    // B0h is sent although its image never changed: the chip last got 0Dh from the key-off, which
    // is 2Dh without the key-on bit 20h, so the flush finds a difference and keys the note on
    // again.
    EXPECT_EQ(oplWrites(recorder.log), (std::vector<OplWrite>{{0x20, 0x11},
                                                              {0x23, 0x01},
                                                              {0x40, 0x8A},
                                                              {0x43, 0x7F},
                                                              {0x60, 0xF1},
                                                              {0x63, 0xF1},
                                                              {0x80, 0x11},
                                                              {0x83, 0xB3},
                                                              {0xB0, 0x2D},
                                                              {0xC0, 0x01}}));
}

TEST_F(InstrumentsTest, ChannelFourUsesOperators09hAnd0Ch) {
    // Fills the level registers 40h-5Fh with 3Fh, so that a level merged with the old contents
    // would show: 8Ah | 3Fh is BFh, not the 8Ah expected at 49h.
    std::memset(oplImage + 0x40, 0x3F, 0x20);
    // The voice's waveform bytes are 00h, so only a register that held something else can prove
    // they are written. ECh is 00h already and is therefore missing from the changes.
    oplImage[0xE9] = 0x03; // left by some earlier voice
    const auto before = image();
    setChannelInstrument(4, 3);
    EXPECT_EQ(imageChanges(before), (std::map<unsigned, uint8_t>{{0x29, 0x11},
                                                                 {0x2C, 0x01},
                                                                 {0x49, 0x8A},
                                                                 {0x4C, 0x7F},
                                                                 {0x69, 0xF1},
                                                                 {0x6C, 0xF1},
                                                                 {0x89, 0x11},
                                                                 {0x8C, 0xB3},
                                                                 {0xC4, 0x01},
                                                                 {0xE9, 0x00}}));
    EXPECT_EQ(channelOperators[4].carrierLevel, 63);
}

TEST_F(InstrumentsTest, LoadingGivesChannelsZeroToThreeTheirVoicesAndLeavesTheRest) {
    PortRecorder recorder(pc.machine.bus());
    loadInstruments();
    EXPECT_EQ(midiBytes(recorder.log),
              (std::vector<uint8_t>{0xC0, 12, 0xC1, 117, 0xC2, 0, 0xC3, 32}));
    const std::vector<OplWrite> writes = oplWrites(recorder.log);
    // The slice of the first four writes below would run past the end of a shorter log.
    ASSERT_GE(writes.size(), 4u);
    // Each channel is keyed off as it gets its voice; then one flush.
    EXPECT_EQ(std::vector<OplWrite>(writes.begin(), writes.begin() + 4),
              (std::vector<OplWrite>{{0xB0, 0}, {0xB1, 0}, {0xB2, 0}, {0xB3, 0}}));
    // Channels 4-8 get no voice. Only their level registers go out, with the
    // image's 00h, because the reset had written 3Fh there.
    const uint8_t unused[] = {0x09, 0x0A, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
    // Strictly rising register numbers show a single flush, with no register sent twice. The
    // comparison starts at the second flushed write, as the one before the first is the key-off of
    // B3h.
    for (std::size_t i = 4; i < writes.size(); ++i) {
        if (i > 4) {
            EXPECT_GT(writes[i].reg, writes[i - 1].reg);
        }
        // These are the operator pairs of channels 4 to 8, modulator and carrier three apart: 09h
        // with 0Ch, 0Ah with 0Dh, 10h with 13h, and so on.
        for (uint8_t op : unused) {
            for (uint8_t base : {0x20, 0x60, 0x80, 0xE0}) {
                EXPECT_NE(writes[i].reg, base + op);
            }
            if (writes[i].reg == 0x40 + op) {
                EXPECT_EQ(writes[i].value, 0x00);
            }
        }
        EXPECT_FALSE(writes[i].reg >= 0xA4 && writes[i].reg <= 0xA8);
        EXPECT_FALSE(writes[i].reg >= 0xB4 && writes[i].reg <= 0xB8);
        EXPECT_FALSE(writes[i].reg >= 0xC4 && writes[i].reg <= 0xC8);
    }
    // The carriers wait at total level 3Fh for their first velocity.
    for (unsigned c = 0; c < 4; ++c) {
        // The mask drops the two key scaling bits, which differ from voice to voice; instrument
        // 4's register holds 7Fh, for example.
        EXPECT_EQ(oplWritten[0x40 + channelOperators[c].carrierOffset] & 0x3F, 0x3F);
        EXPECT_EQ(channelOperators[c].carrierLevel, 63);
    }
    // A channel that was given no voice keeps the level of 0 from the reset.
    EXPECT_EQ(channelOperators[4].carrierLevel, 0);
    // The flush left nothing pending, and the direct key-offs were recorded in oplWritten too.
    EXPECT_EQ(std::memcmp(oplImage, oplWritten, 256), 0);
}

TEST_F(InstrumentsTest, AToolMayPlayTheVoicesOfAnotherBlockUntilTheResetTakesTheSongsBack) {
    // songmix plays tunes not yet built in: their voices come from their own block.
    std::array<uint8_t, TRACK_EVENTS_OFFSET> block{};
    // The copy stops where the track events begin, as the voice and program tables lie before
    // them.
    std::memcpy(block.data(), &songData, block.size());
    block[INSTRUMENT_TABLE_OFFSET + 3 * 11] = 0x21; // instrument 4's modulator character
    block[MIDI_PROGRAM_TABLE_OFFSET + 3] = 33;      // and its program
    resetInstrumentState(block.data());
    PortRecorder recorder(pc.machine.bus());
    setChannelInstrument(0, 3);
    EXPECT_EQ(oplImage[0x20], 0x21);
    EXPECT_EQ(midiBytes(recorder.log), (std::vector<uint8_t>{0xC0, 33}));

    resetInstrumentState();
    // Channel 1 this time: its modulator register is 21h, so the 21h left in channel 0's register
    // 20h cannot be mistaken for the result.
    setChannelInstrument(1, 3);
    EXPECT_EQ(oplImage[0x21], 0x11);
    EXPECT_EQ(midiProgramTable[3], 32);
}
