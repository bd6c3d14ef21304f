// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/midi/midi_cutter.h"

namespace host::sound {

namespace {

// Data bytes after a status byte; -1 for System Exclusive, which runs to F7h.
int dataBytes(uint8_t status) {
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
        return 1;
    case 0xF0:
        break;
    default:
        return 2;
    }
    switch (status) {
    case 0xF0:
        return -1;
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    default:
        return 0;
    }
}

} // namespace

void MidiCutter::midiByte(uint8_t b) {
    if (b >= 0xF8) {
        out_.midiMessage(MidiMessage(&b, 1)); // real time: never interrupts the message around it
        return;
    }
    if (inSysex_) {
        if (b < 0x80 || b == 0xF7) {
            if (length_ < message_.size()) {
                message_[length_++] = b;
            } else {
                sysexTooLong_ = true;
            }
            if (b == 0xF7) {
                inSysex_ = false;
                if (sysexTooLong_) {
                    length_ = 0; // a cut message would be worse than none
                } else {
                    complete();
                }
            }
            return;
        }
        // Any other status ends an unterminated System Exclusive: drop it.
        inSysex_ = false;
        length_ = 0;
    }
    if (b >= 0x80) {
        const int wanted = dataBytes(b);
        message_[0] = b;
        length_ = 1;
        // Channel messages set running status; system messages clear it.
        runningStatus_ = b < 0xF0 ? b : 0;
        if (wanted < 0) {
            inSysex_ = true;
            sysexTooLong_ = false;
            return;
        }
        expected_ = static_cast<std::size_t>(wanted);
        if (expected_ == 0) {
            complete();
        }
        return;
    }
    if (length_ == 0) {
        if (runningStatus_ == 0) {
            return;
        }
        message_[0] = runningStatus_;
        length_ = 1;
        expected_ = static_cast<std::size_t>(dataBytes(runningStatus_));
    }
    message_[length_++] = b;
    if (length_ == expected_ + 1) {
        complete();
    }
}

void MidiCutter::complete() {
    out_.midiMessage(MidiMessage(message_.data(), length_));
    length_ = 0;
}

} // namespace host::sound
