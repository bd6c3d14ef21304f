// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/midi/note_offs_on_reset.h"

namespace {
constexpr uint8_t SYSTEM_RESET = 0xFF;
constexpr uint8_t REAL_TIME = 0xF8;
constexpr uint8_t NOTE_OFF = 0x80;
constexpr uint8_t NOTE_ON = 0x90;
constexpr uint8_t RELEASE_VELOCITY = 0x7F;
} // namespace

void NoteOffsOnReset::midiByte(uint8_t byte) {
    if (byte == SYSTEM_RESET) {
        for (uint8_t channel = 0; channel < 16; ++channel) {
            for (uint8_t note = 0; note < 128; ++note) {
                if (sounding_[channel][note]) {
                    out_.midiByte(NOTE_OFF | channel);
                    out_.midiByte(note);
                    out_.midiByte(RELEASE_VELOCITY);
                }
            }
            sounding_[channel].reset();
        }
        // The reset starts the receiver afresh: no running status after it.
        status_ = 0;
        haveFirst_ = false;
    } else if (byte < REAL_TIME) {
        track(byte);
    }
    out_.midiByte(byte);
}

void NoteOffsOnReset::track(uint8_t byte) {
    if (byte >= 0x80) {
        // Only note messages matter; any other status ends the running one.
        status_ = byte < 0xF0 ? byte : 0;
        haveFirst_ = false;
        return;
    }
    const uint8_t kind = status_ & 0xF0;
    if (kind != NOTE_OFF && kind != NOTE_ON) {
        return;
    }
    if (!haveFirst_) {
        first_ = byte;
        haveFirst_ = true;
        return;
    }
    haveFirst_ = false; // the next data byte starts a message in running status
    sounding_[status_ & 0x0F][first_] = kind == NOTE_ON && byte != 0;
}

std::size_t NoteOffsOnReset::sounding() const {
    std::size_t n = 0;
    for (const auto& channel : sounding_) {
        n += channel.count();
    }
    return n;
}
