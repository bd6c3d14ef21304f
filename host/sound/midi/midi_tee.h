// SPDX-License-Identifier: GPL-2.0-or-later
// One MIDI byte stream to two sinks, the first first; either may be absent.
#pragma once

#include "platform/mpu401.h"

class MidiTee : public platform::MidiSink {
  public:
    MidiTee(platform::MidiSink* first, platform::MidiSink* second)
        : first_(first), second_(second) {}
    void midiByte(uint8_t byte) override {
        if (first_ != nullptr) {
            first_->midiByte(byte);
        }
        if (second_ != nullptr) {
            second_->midiByte(byte);
        }
    }

  private:
    platform::MidiSink* first_;
    platform::MidiSink* second_;
};
