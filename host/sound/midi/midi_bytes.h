// SPDX-License-Identifier: GPL-2.0-or-later
// The MIDI status bytes and controllers the hosts name: a channel message's
// status is its kind ORed with the channel (0 to 15).
#pragma once

#include <cstdint>

namespace host::sound::midi {

constexpr uint8_t NOTE_OFF = 0x80;
constexpr uint8_t NOTE_ON = 0x90;
constexpr uint8_t CONTROL_CHANGE = 0xB0;
// From here on the system messages, which name no channel.
constexpr uint8_t SYSTEM_EXCLUSIVE = 0xF0;
constexpr uint8_t SYSTEM_RESET = 0xFF;

// Controllers.
constexpr uint8_t CHANNEL_VOLUME = 7;
constexpr uint8_t ALL_SOUND_OFF = 120;
constexpr uint8_t ALL_NOTES_OFF = 123;

} // namespace host::sound::midi
