// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/instruments.h"

#include "music/mpu.h"
#include "music/opl.h"
#include "music/song_data.h"

// The chip's fixed operator layout, modulator first.
ChannelOperators channelOperators[FM_CHANNELS] = {
    {0, 0x00, 0x03}, {0, 0x01, 0x04}, {0, 0x02, 0x05}, {0, 0x08, 0x0B}, {0, 0x09, 0x0C},
    {0, 0x0A, 0x0D}, {0, 0x10, 0x13}, {0, 0x11, 0x14}, {0, 0x12, 0x15},
};

const Instrument* instrumentTable = songData.instrumentTable;
const uint8_t* midiProgramTable = songData.midiProgramTable;

namespace {
constexpr uint8_t CHARACTER = 0x20;
constexpr uint8_t SCALE_LEVEL = 0x40;
constexpr uint8_t ATTACK_DECAY = 0x60;
constexpr uint8_t SUSTAIN_RELEASE = 0x80;
constexpr uint8_t KEY_BLOCK = 0xB0;
constexpr uint8_t FEEDBACK_CONNECTION = 0xC0;
constexpr uint8_t WAVEFORM = 0xE0;
constexpr uint8_t KEY_ON = 0x20;
constexpr uint8_t KEY_SCALE_BITS = 0xC0;
constexpr uint8_t LEVEL_BITS = 0x3F;
// Instruments loaded at start-up: channel c gets entry c.
constexpr uint8_t LOADED_CHANNELS = SONG_INSTRUMENTS;
} // namespace

void setChannelInstrument(uint8_t channel, uint8_t entry) {
    const Instrument& instrument = instrumentTable[entry];
    ChannelOperators& operators = channelOperators[channel];

    midiProgramChange(channel, midiProgramTable[entry]);
    oplImage[FEEDBACK_CONNECTION + channel] = instrument.feedbackConnection;
    // Silence the old voice now, so it never sounds with half of the new one.
    const uint8_t keyRegister = static_cast<uint8_t>(KEY_BLOCK + channel);
    oplWrite(keyRegister, static_cast<uint8_t>(oplImage[keyRegister] & ~KEY_ON));
    operators.carrierLevel =
        static_cast<uint8_t>(LEVEL_BITS - (instrument.carrierScaleLevel & LEVEL_BITS));

    const uint8_t m = operators.modulatorOffset;
    oplImage[SCALE_LEVEL + m] = instrument.modulatorScaleLevel;
    oplImage[CHARACTER + m] = instrument.modulatorCharacter;
    oplImage[ATTACK_DECAY + m] = instrument.modulatorAttackDecay;
    oplImage[SUSTAIN_RELEASE + m] = instrument.modulatorSustainRelease;
    oplImage[WAVEFORM + m] = instrument.modulatorWaveform;

    // The carrier waits, fully attenuated, for a note's velocity.
    const uint8_t c = operators.carrierOffset;
    oplImage[SCALE_LEVEL + c] =
        static_cast<uint8_t>((instrument.carrierScaleLevel & KEY_SCALE_BITS) | LEVEL_BITS);
    oplImage[CHARACTER + c] = instrument.carrierCharacter;
    oplImage[ATTACK_DECAY + c] = instrument.carrierAttackDecay;
    oplImage[SUSTAIN_RELEASE + c] = instrument.carrierSustainRelease;
    oplImage[WAVEFORM + c] = instrument.carrierWaveform;
}

void loadInstruments() {
    // Channels 4-8 have no instrument of their own; the song gives each one
    // it plays an instrument with its first note there.
    for (uint8_t channel = 0; channel < LOADED_CHANNELS; ++channel) {
        setChannelInstrument(channel, channel);
    }
    oplFlush();
}

void resetInstrumentState() {
    resetInstrumentState(reinterpret_cast<const uint8_t*>(&songData));
}

void resetInstrumentState(const uint8_t* block) {
    instrumentTable = reinterpret_cast<const Instrument*>(block + INSTRUMENT_TABLE_OFFSET);
    midiProgramTable = block + MIDI_PROGRAM_TABLE_OFFSET;
    for (ChannelOperators& operators : channelOperators) {
        operators.carrierLevel = 0;
    }
}
