// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/midi/sounding_notes.h"

namespace {

constexpr uint8_t NOTE_OFF = 0x80;
constexpr uint8_t NOTE_ON = 0x90;
constexpr uint8_t CONTROL_CHANGE = 0xB0;
constexpr uint8_t ALL_SOUND_OFF = 120;
constexpr uint8_t ALL_NOTES_OFF = 123;
constexpr uint8_t SYSTEM_RESET = 0xFF;

} // namespace

void SoundingNotes::sent(const uint8_t* bytes, std::size_t count) {
    if (count == 0) {
        return;
    }
    const uint8_t status = bytes[0];
    if (status == SYSTEM_RESET) {
        velocity_ = {};
        return;
    }
    if (status < 0x80 || status >= 0xF0 || count < 3) {
        return;
    }
    const uint8_t kind = status & 0xF0;
    auto& channel = velocity_[status & 0x0F];
    if (kind == NOTE_ON) {
        channel[bytes[1] & 0x7F] = bytes[2] & 0x7F;
    } else if (kind == NOTE_OFF) {
        channel[bytes[1] & 0x7F] = 0;
    } else if (kind == CONTROL_CHANGE && (bytes[1] == ALL_NOTES_OFF || bytes[1] == ALL_SOUND_OFF)) {
        channel = {};
    }
}

void SoundingNotes::silence(const Send& send) const {
    for (uint8_t c = 0; c < 16; ++c) {
        for (uint8_t note = 0; note < 128; ++note) {
            if (velocity_[c][note] != 0) {
                const uint8_t off[3] = {uint8_t(NOTE_OFF | c), note, 0x40};
                send(off, 3);
            }
        }
    }
    for (uint8_t c = 0; c < 16; ++c) {
        const uint8_t allOff[3] = {uint8_t(CONTROL_CHANGE | c), ALL_NOTES_OFF, 0};
        send(allOff, 3);
    }
}

void SoundingNotes::strikeAgain(const Send& send) const {
    for (uint8_t c = 0; c < 16; ++c) {
        for (uint8_t note = 0; note < 128; ++note) {
            if (velocity_[c][note] != 0) {
                const uint8_t on[3] = {uint8_t(NOTE_ON | c), note, velocity_[c][note]};
                send(on, 3);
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
