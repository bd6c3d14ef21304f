// SPDX-License-Identifier: GPL-2.0-or-later
// The show's tune, compiled from music/song.txt by tools/songc: do not edit.
// After changing the tune: cmake --build build --target song_data
#pragma once

#include "music/song_format.h"

#include <cstdint>

constexpr uint16_t SONG_DATA_BYTES = 6650;
constexpr uint16_t SONG_EVENT_BYTES = 6578;

// The song data block, byte for byte as the player reads it.
struct SongData {
    Instrument instrumentTable[SONG_INSTRUMENTS];
    uint8_t midiProgramTable[SONG_INSTRUMENTS];
    uint8_t trackEvents[SONG_EVENT_BYTES];
    // Each track's state at program start: countdown, position, loopStart.
    uint8_t trackTable[SONG_TRACKS * TRACK_BYTES];
};
static_assert(sizeof(SongData) == SONG_DATA_BYTES);

extern const SongData songData;
