// SPDX-License-Identifier: GPL-2.0-or-later
// One stream of whole MIDI messages to two sinks, the first first; either
// may be absent.
#pragma once

#include "host/sound/midi/midi_message.h"

namespace host::sound {

class MidiTee : public MessageSink {
  public:
    MidiTee(MessageSink* first = nullptr, MessageSink* second = nullptr)
        : first_(first), second_(second) {}
    void set(MessageSink* first, MessageSink* second) {
        first_ = first;
        second_ = second;
    }
    MessageSink* first() const { return first_; }
    MessageSink* second() const { return second_; }
    void midiMessage(MidiMessage message) override {
        if (first_ != nullptr) {
            first_->midiMessage(message);
        }
        if (second_ != nullptr) {
            second_->midiMessage(message);
        }
    }

  private:
    MessageSink* first_;
    MessageSink* second_;
};

} // namespace host::sound
