// SPDX-License-Identifier: GPL-2.0-or-later
// Ends the notes a System Reset would leave hanging. The show ends its tune
// by sending System Reset (FFh), which many synthesizers ignore and a MIDI
// file cannot hold, so the notes still sounding would sound on. This sink
// passes the byte stream through and keeps track of the notes sounding;
// before it passes a System Reset on, it sends a note-off for each of them
// (channel by channel, lowest note first, release velocity 7Fh as the show's
// own note-offs have). Allocates nothing.
#pragma once

#include "platform/mpu401.h"

#include <array>
#include <bitset>
#include <cstdint>

class NoteOffsOnReset : public platform::MidiSink {
  public:
    explicit NoteOffsOnReset(platform::MidiSink& out) : out_(out) {}

    void midiByte(uint8_t byte) override;

    // Notes sounding now, on every channel.
    std::size_t sounding() const;

  private:
    void track(uint8_t data);

    platform::MidiSink& out_;
    std::array<std::bitset<128>, 16> sounding_{};
    uint8_t status_ = 0; // the channel message being read (running status kept)
    uint8_t first_ = 0;  // its first data byte
    bool haveFirst_ = false;
};
