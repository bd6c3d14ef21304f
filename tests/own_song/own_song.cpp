// SPDX-License-Identifier: GPL-2.0-or-later
// A song data block in place of the show's tune: instruments whose carriers
// have total levels the tune never uses, and one note on channel 3.
#include "music/song_data.h"

namespace {

constexpr uint16_t TRACK0 = TRACK_EVENTS_OFFSET;
constexpr uint16_t IDLE_TRACK = TRACK0 + 6;

constexpr uint8_t low(uint16_t v) {
    return static_cast<uint8_t>(v & 0xFF);
}
constexpr uint8_t high(uint16_t v) {
    return static_cast<uint8_t>(v >> 8);
}

} // namespace

// clang-format off
extern const SongData songData = {
    // Instrument 4 of the tune with byte 3 changed: key-scale level in bits
    // 6-7, carrier total level in bits 0-5.
    .instrumentTable = {
        {0x11, 0x01, 0x8A, 0x50, 0xF1, 0xF1, 0x11, 0xB3, 0x00, 0x00, 0x01}, // 1, 10h
        {0x11, 0x01, 0x8A, 0x00, 0xF1, 0xF1, 0x11, 0xB3, 0x00, 0x00, 0x01}, // 0
        {0x11, 0x01, 0x8A, 0x3F, 0xF1, 0xF1, 0x11, 0xB3, 0x00, 0x00, 0x01}, // 3Fh
        {0x11, 0x01, 0x8A, 0xC5, 0xF1, 0xF1, 0x11, 0xB3, 0x00, 0x00, 0x01}, // 3, 05h
    },
    .midiProgramTable = {32, 33, 34, 35},
    .trackEvents = {
        // Track 0: channel 3, instrument 1, note 50 at velocity FEh; then
        // the longest wait and the loop.
        0x31, 0x80 | 50, 0xFE, 0xEF, 0xFF, 0xFF,
        // Tracks 1-3 share one stream that only waits.
        0xEF, 0xFF, 0xFF,
    },
    .trackTable = {
        1, 0, low(TRACK0), high(TRACK0), low(TRACK0), high(TRACK0),
        1, 0, low(IDLE_TRACK), high(IDLE_TRACK), low(IDLE_TRACK), high(IDLE_TRACK),
        1, 0, low(IDLE_TRACK), high(IDLE_TRACK), low(IDLE_TRACK), high(IDLE_TRACK),
        1, 0, low(IDLE_TRACK), high(IDLE_TRACK), low(IDLE_TRACK), high(IDLE_TRACK),
    },
};
// clang-format on
