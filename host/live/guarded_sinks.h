// SPDX-License-Identifier: GPL-2.0-or-later
// Chip writes from the show's thread take the interrupt flag. The music
// writes the FM chip and the MIDI interface from the show's thread only at
// start-up and at the end, while no timer handler of the show runs, but the
// audio callback renders the chip (and the BIOS's ticks go on) meanwhile:
// with the flag taken a write never lands inside a slice being rendered, and
// the MIDI ring has one writer at a time. The timer interrupt holds the flag
// already, so its writes pass straight through.
#pragma once

#include "platform/interrupt_flag.h"
#include "platform/mpu401.h"
#include "platform/opl2.h"

namespace host::live {

class GuardedOplSink : public platform::OplSink {
  public:
    GuardedOplSink(platform::InterruptFlag& flag, platform::OplSink& chip)
        : flag_(flag), chip_(chip) {}
    void oplWrite(uint8_t reg, uint8_t value) override {
        platform::InterruptsDisabled cli(flag_);
        chip_.oplWrite(reg, value);
    }

  private:
    platform::InterruptFlag& flag_;
    platform::OplSink& chip_;
};

class GuardedMidiSink : public platform::MidiSink {
  public:
    GuardedMidiSink(platform::InterruptFlag& flag, platform::MidiSink& out)
        : flag_(flag), out_(out) {}
    void midiByte(uint8_t byte) override {
        platform::InterruptsDisabled cli(flag_);
        out_.midiByte(byte);
    }

  private:
    platform::InterruptFlag& flag_;
    platform::MidiSink& out_;
};

} // namespace host::live
