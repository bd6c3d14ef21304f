// SPDX-License-Identifier: GPL-2.0-or-later
// The carrier's total level of an instrument record becomes the channel's
// loudness, which then scales a note's velocity.
#include "music/instruments.h"
#include "music/music.h"
#include "music/opl.h"
#include "music/sequencer.h"
#include "platform/machine.h"

#include <gtest/gtest.h>

namespace {

class OwnSongTest : public ::testing::Test {
  protected:
    OwnSongTest() {
        forgetMusicState();
        musicReset();
    }
    ~OwnSongTest() override { forgetMusicState(); }

    platform::Machine machine;
    platform::InstalledMachine installed{machine};
};

} // namespace

TEST_F(OwnSongTest, TheCarrierTotalLevelBecomesTheChannelsLoudness) {
    struct Case {
        uint8_t entry;
        uint8_t carrierLevel; // 63 - total level
        uint8_t carrierImage; // key-scale bits kept, total level 3Fh
    };
    const Case cases[] = {
        {0, 47, 0x7F}, // 50h: key-scale 1, total level 10h
        {1, 63, 0x3F}, // 00h
        {2, 0, 0x3F},  // 3Fh: the softest level leaves no loudness
        {3, 58, 0xFF}, // C5h: key-scale 3, total level 05h
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("instrument " + std::to_string(c.entry + 1));
        for (uint8_t channel : {0, 7}) {
            setChannelInstrument(channel, c.entry);
            const ChannelOperators& operators = channelOperators[channel];
            EXPECT_EQ(operators.carrierLevel, c.carrierLevel) << "channel " << int(channel);
            EXPECT_EQ(oplImage[0x40 + operators.carrierOffset], c.carrierImage);
            EXPECT_EQ(oplImage[0x40 + operators.modulatorOffset], 0x8A); // copied whole
        }
    }
}

TEST_F(OwnSongTest, ANoteScalesItsVelocityByTheInstrumentsLoudness) {
    loadInstruments();
    EXPECT_EQ(channelOperators[3].carrierLevel, 58) << "channel 3 loads instrument 4";
    // The first tick gives channel 3 instrument 1 (total level 10h, loudness
    // 47): velocity FEh gives 63 - 254 * 47 / 256 = 17.
    musicTick();
    EXPECT_EQ(channelOperators[3].carrierLevel, 47);
    EXPECT_EQ(oplImage[0x4B], 0x40 | 17);
    EXPECT_EQ(oplWritten[0x4B], 0x40 | 17);
}
