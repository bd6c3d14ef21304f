// SPDX-License-Identifier: GPL-2.0-or-later
// Cuts a raw MIDI byte stream, as it reaches the MPU-401's data port, into
// whole messages for an output that takes one message at a time. Running
// status is understood; real-time bytes are messages of their own even in
// the middle of another; a data byte with no status to belong to is dropped, and so is a System
// Exclusive longer than 256 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

class MidiCutter {
  public:
    using Deliver = std::function<void(const uint8_t* bytes, std::size_t count)>;

    explicit MidiCutter(Deliver deliver) : deliver_(std::move(deliver)) {}

    void byte(uint8_t b);

  private:
    static constexpr std::size_t SYSEX_CAPACITY = 256;

    void complete();

    Deliver deliver_;
    std::array<uint8_t, SYSEX_CAPACITY> message_{};
    std::size_t length_ = 0;
    std::size_t expected_ = 0; // data bytes a channel or common message wants
    uint8_t runningStatus_ = 0;
    bool inSysex_ = false;
    bool sysexTooLong_ = false;
};
