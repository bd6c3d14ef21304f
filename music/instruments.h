// SPDX-License-Identifier: GPL-2.0-or-later
// Instruments on channels: a channel given an instrument gets its MIDI
// program at once and its FM voice in the register image. The carrier's
// level becomes the channel's loudness; the carrier itself stays silent until
// a note brings a velocity.
#pragma once

#include "music/song_format.h"

#include <cstdint>

// What the player keeps for each FM channel.
struct ChannelOperators {
    uint8_t carrierLevel;    // 63 minus the instrument's carrier total level
    uint8_t modulatorOffset; // register offset of the channel's two operators
    uint8_t carrierOffset;
};

constexpr uint8_t FM_CHANNELS = 9;
extern ChannelOperators channelOperators[FM_CHANNELS];

// The song's instruments and their MIDI programs, from the song data block.
extern const Instrument* instrumentTable;
extern const uint8_t* midiProgramTable;

// Gives channel (0-8) the instrument entry (instrument number - 1). Keys the
// channel off on the chip at once; the voice goes out with the next flush.
void setChannelInstrument(uint8_t channel, uint8_t entry);
// Channels 0-3 get instruments 1-4, then the image is flushed.
void loadInstruments();

// Every carrierLevel back to 0 and the built-in instruments, as at program start.
void resetInstrumentState();
// The same, with the instruments at the head of another song data block (for
// tools that play a tune before it is built in).
void resetInstrumentState(const uint8_t* block);
