// SPDX-License-Identifier: GPL-2.0-or-later
// Cuts the raw byte stream the show writes to the MPU-401's data port into
// whole messages: the one place the stream is read byte by byte. Running
// status is understood; real-time bytes are messages of their own even in
// the middle of another; a data byte with no status to belong to is dropped,
// and so is a System Exclusive that another status interrupts (a cut message
// would be worse than none) or that is longer than 256 bytes. Allocates
// nothing.
#pragma once

#include "host/sound/midi/midi_message.h"
#include "platform/mpu401.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace host::sound {

class MidiCutter : public platform::MidiSink {
  public:
    static constexpr std::size_t SYSEX_CAPACITY = 256;

    explicit MidiCutter(MessageSink& out) : out_(out) {}

    void midiByte(uint8_t byte) override;

  private:
    void complete();

    MessageSink& out_;
    std::array<uint8_t, SYSEX_CAPACITY> message_{};
    std::size_t length_ = 0;
    std::size_t expected_ = 0; // data bytes a channel or common message wants
    uint8_t runningStatus_ = 0;
    bool inSysex_ = false;
    bool sysexTooLong_ = false;
};

} // namespace host::sound
