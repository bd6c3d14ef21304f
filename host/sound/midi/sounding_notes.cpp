// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/midi/sounding_notes.h"

#include "host/sound/midi/midi_bytes.h"

namespace host::sound {

using namespace midi;

namespace {

// Keeps a table of velocities by channel and note, in which a nonzero entry is a sounding note.
// Only sent() changes it; the other methods read it, and those that send write to the sink they
// are given. Because silence() leaves the table intact, strikeAgain() can restore the notes
// afterwards, provided the messages of silence() are not fed back into sent().
constexpr uint8_t PAUSE_RELEASE_VELOCITY = 0x40;

} // namespace

void SoundingNotes::sent(MidiMessage message) {
    if (message.empty()) {
        return;
    }
    const uint8_t status = message[0];
    if (status == SYSTEM_RESET) {
        velocity_ = {};
        return;
    }
    // A system message names no channel, and a shorter message lacks the second data byte read
    // below.
    if (status < 0x80 || status >= 0xF0 || message.size() < 3) {
        return;
    }
    const uint8_t kind = status & 0xF0;
    auto& channel = velocity_[status & 0x0F];
    if (kind == NOTE_ON) {
        // 91h 3Ch 64h stores 100 for note 60 on channel 1; a repeated strike overwrites it, so one
        // note-off clears the note.
        channel[message[1] & 0x7F] = message[2] & 0x7F; // velocity 0 is a note-off
    } else if (kind == NOTE_OFF) {
        channel[message[1] & 0x7F] = 0;
    } else if (kind == CONTROL_CHANGE &&
               (message[1] == ALL_NOTES_OFF || message[1] == ALL_SOUND_OFF)) {
        channel = {};
    }
}

void SoundingNotes::endAll(MessageSink& out, uint8_t releaseVelocity) const {
    for (uint8_t c = 0; c < 16; ++c) {
        for (uint8_t note = 0; note < 128; ++note) {
            if (velocity_[c][note] != 0) {
                const uint8_t off[3] = {uint8_t(NOTE_OFF | c), note, releaseVelocity};
                out.midiMessage(off);
            }
        }
    }
}

void SoundingNotes::silence(MessageSink& out) const {
    endAll(out, PAUSE_RELEASE_VELOCITY);
    for (uint8_t c = 0; c < 16; ++c) {
        const uint8_t allOff[3] = {uint8_t(CONTROL_CHANGE | c), ALL_NOTES_OFF, 0};
        out.midiMessage(allOff);
    }
}

void SoundingNotes::strikeAgain(MessageSink& out) const {
    for (uint8_t c = 0; c < 16; ++c) {
        for (uint8_t note = 0; note < 128; ++note) {
            if (velocity_[c][note] != 0) {
                const uint8_t on[3] = {uint8_t(NOTE_ON | c), note, velocity_[c][note]};
                out.midiMessage(on);
            }
        }
    }
}

std::size_t SoundingNotes::count() const {
    std::size_t n = 0;
    for (const auto& channel : velocity_) {
        for (uint8_t v : channel) {
            n += v != 0;
        }
    }
    return n;
}

} // namespace host::sound
