// SPDX-License-Identifier: GPL-2.0-or-later
// A whole MIDI message, as everything after the MPU-401's output takes the
// stream: a channel or system common message with its own status byte
// (running status already written out), a System Exclusive from F0h to F7h,
// or one real-time byte.
#pragma once

#include <cstdint>
#include <span>

namespace host::sound {

using MidiMessage = std::span<const uint8_t>;

// Takes whole messages, one at a time.
class MessageSink {
  public:
    virtual ~MessageSink() = default;
    virtual void midiMessage(MidiMessage message) = 0;
};

} // namespace host::sound
