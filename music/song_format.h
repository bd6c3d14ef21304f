// SPDX-License-Identifier: GPL-2.0-or-later
// What a song data block is made of: the instrument records at its head, the
// event bytes of the tracks, and the track records at its end. The show's
// player and the song compiler in tools/songc both build on these.
#pragma once

#include <cstdint>

// One two-operator FM voice, as register values for the channel's modulator
// and carrier operators and for the channel itself.
struct Instrument {
    uint8_t modulatorCharacter;      // 20h: tremolo, vibrato, sustain, key scaling, multiple
    uint8_t carrierCharacter;        // 20h
    uint8_t modulatorScaleLevel;     // 40h: key-scale level, total level
    uint8_t carrierScaleLevel;       // 40h: only its key-scale bits reach the chip
    uint8_t modulatorAttackDecay;    // 60h
    uint8_t carrierAttackDecay;      // 60h
    uint8_t modulatorSustainRelease; // 80h
    uint8_t carrierSustainRelease;   // 80h
    uint8_t modulatorWaveform;       // E0h
    uint8_t carrierWaveform;         // E0h
    uint8_t feedbackConnection;      // C0h
};
static_assert(sizeof(Instrument) == 11);

// Instruments a song holds; the song names them 1 to SONG_INSTRUMENTS.
constexpr uint8_t SONG_INSTRUMENTS = 4;

// A track's playing state: three little-endian 16-bit fields in the block.
struct Track {
    uint16_t countdown; // ticks until the next events are read
    uint16_t position;  // offset in the block of the next event byte
    uint16_t loopStart; // offset where reading resumes after a loop event
};
constexpr uint8_t TRACK_BYTES = 6;

// Tracks walked per tick.
constexpr uint8_t SONG_TRACKS = 4;

// Where the parts of a block start; the event streams follow the programs.
constexpr uint16_t INSTRUMENT_TABLE_OFFSET = 0;
constexpr uint16_t MIDI_PROGRAM_TABLE_OFFSET = SONG_INSTRUMENTS * sizeof(Instrument);
constexpr uint16_t TRACK_EVENTS_OFFSET = MIDI_PROGRAM_TABLE_OFFSET + SONG_INSTRUMENTS;
constexpr uint16_t TRACK_TABLE_BYTES = SONG_TRACKS * TRACK_BYTES;

// Ticks per delay step: 5 ticks at 60 a second is 1/12 s.
constexpr uint8_t DELAY_UNIT = 5;
// Subtracted from a note number before it is split into block and semitone.
constexpr uint8_t NOTE_OFFSET = 13;

// Events: the first byte's high nibble tells the kind.
constexpr uint8_t NOTE_EVENT_LAST = 0x8F;       // 00h-8Fh: channel, instrument (0 = keep)
constexpr uint8_t NOTE_VELOCITY_FOLLOWS = 0x80; // in the note byte, over the note number
constexpr uint8_t KEY_OFF_EVENT = 0x90;         // 90h-9Fh: channel
constexpr uint8_t SHORT_DELAY_EVENT = 0xD0;     // D0h-DFh: (n + 1) delay steps
constexpr uint8_t LONG_DELAY_EVENT = 0xE0;      // E0h-EFh, then a byte: (v + 1) delay steps
constexpr uint8_t LOOP_EVENT = 0xFF;            // A0h-CFh and F0h-FFh loop; songs write FFh

// Delay steps a short delay and a long delay can hold.
constexpr uint16_t SHORT_DELAY_STEPS = 16;
constexpr uint16_t LONG_DELAY_STEPS = 4096;
