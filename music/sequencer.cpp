// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/sequencer.h"

#include "music/instruments.h"
#include "music/mpu.h"
#include "music/opl.h"
#include "music/song_data.h"

namespace {

// The block being played: the built-in song unless a test gives another.
const uint8_t* songBytes = reinterpret_cast<const uint8_t*>(&songData);
uint16_t trackTableOffset = SONG_DATA_BYTES - TRACK_TABLE_BYTES;

constexpr uint8_t PITCH_LOW = 0xA0;
constexpr uint8_t KEY_BLOCK = 0xB0;
constexpr uint8_t SCALE_LEVEL = 0x40;
constexpr uint8_t KEY_ON = 0x20;
constexpr uint8_t KEY_SCALE_BITS = 0xC0;
constexpr uint8_t LEVEL_BITS = 0x3F;
constexpr uint8_t NOTE_NUMBER_BITS = 0x7F;

Track startingTrack(unsigned track) {
    const uint8_t* record = songBytes + trackTableOffset + track * TRACK_BYTES;
    auto field = [record](unsigned at) {
        return static_cast<uint16_t>(record[at] | record[at + 1] << 8);
    };
    return Track{field(0), field(2), field(4)};
}

// Plays the note event whose first byte was event; position is past it.
void playNote(Track& track, uint8_t event) {
    const uint8_t channel = event >> 4;
    const uint8_t instrument = event & 0x0F;

    // Keyed off on the chip now and on again at the flush, so even a repeated
    // note with an unchanged image strikes afresh.
    oplWrite(static_cast<uint8_t>(KEY_BLOCK + channel), 0x00);
    if (instrument != 0) {
        setChannelInstrument(channel, static_cast<uint8_t>(instrument - 1));
    }

    const uint8_t noteByte = songBytes[track.position++];
    const uint8_t note = noteByte & NOTE_NUMBER_BITS;
    const uint8_t k = static_cast<uint8_t>(note - NOTE_OFFSET);
    const uint8_t block = k / 12;
    const uint16_t fnumber = FNUMBER_TABLE[k % 12];
    oplImage[PITCH_LOW + channel] = static_cast<uint8_t>(fnumber & 0xFF);
    oplImage[KEY_BLOCK + channel] = static_cast<uint8_t>(KEY_ON | block << 2 | fnumber >> 8);

    if (noteByte & NOTE_VELOCITY_FOLLOWS) {
        const unsigned velocity = songBytes[track.position++];
        const unsigned loudness = channelOperators[channel].carrierLevel;
        const uint8_t level = static_cast<uint8_t>(LEVEL_BITS - velocity * loudness / 256);
        uint8_t& carrier = oplImage[SCALE_LEVEL + channelOperators[channel].carrierOffset];
        carrier = static_cast<uint8_t>((carrier & KEY_SCALE_BITS) | level);
    }

    midiNote(channel, note);
}

// Carries out the track's events up to and including its next delay.
void readEvents(Track& track) {
    for (;;) {
        const uint8_t event = songBytes[track.position++];
        if (event <= NOTE_EVENT_LAST) {
            playNote(track, event);
        } else if ((event & 0xF0) == KEY_OFF_EVENT) {
            // Block and F-number stay, so the release sounds at the note's pitch.
            oplImage[KEY_BLOCK + (event & 0x0F)] &= static_cast<uint8_t>(~KEY_ON);
        } else if ((event & 0xF0) == SHORT_DELAY_EVENT) {
            track.countdown = static_cast<uint16_t>(((event & 0x0F) + 1) * DELAY_UNIT);
            return;
        } else if ((event & 0xF0) == LONG_DELAY_EVENT) {
            const unsigned steps = (event & 0x0F) * 256u + songBytes[track.position++];
            track.countdown = static_cast<uint16_t>((steps + 1) * DELAY_UNIT);
            return;
        } else {
            track.position = track.loopStart;
        }
    }
}

} // namespace

Track trackTable[SONG_TRACKS] = {startingTrack(0), startingTrack(1), startingTrack(2),
                                 startingTrack(3)};

void musicTick() {
    for (Track& track : trackTable) {
        if (--track.countdown == 0) {
            readEvents(track);
        }
    }
    oplFlush();
}

void resetSequencerState() {
    resetSequencerState(reinterpret_cast<const uint8_t*>(&songData), SONG_DATA_BYTES);
}

void resetSequencerState(const uint8_t* block, uint16_t bytes) {
    songBytes = block;
    trackTableOffset = static_cast<uint16_t>(bytes - TRACK_TABLE_BYTES);
    for (unsigned track = 0; track < SONG_TRACKS; ++track) {
        trackTable[track] = startingTrack(track);
    }
}
