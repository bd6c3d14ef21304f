// SPDX-License-Identifier: GPL-2.0-or-later
// The song's player: four tracks of events read from the song data block,
// advanced one tick at a time from the timer interrupt.
#pragma once

#include "music/song_format.h"

#include <cstdint>

// The tracks' playing state, track 0 first.
extern Track trackTable[SONG_TRACKS];

// OPL2 F-numbers of the semitones C sharp, D, ..., B, C.
constexpr uint16_t FNUMBER_TABLE[12] = {363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647, 686};

// One tick of the tune: every track whose countdown runs out reads its next
// events, then the image goes to the chip in one flush.
void musicTick();

// Every track back at its first event with countdown 1, as at program start.
void resetSequencerState();
// The same for another song data block of bytes bytes, which the player then
// reads its events and track table from (for tests; the instruments stay the
// built-in ones).
void resetSequencerState(const uint8_t* block, uint16_t bytes);
