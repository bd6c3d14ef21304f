// SPDX-License-Identifier: GPL-2.0-or-later
// The DAC's colours as eight bits a channel: the one rule for every host and
// tool. The DAC holds 6-bit levels, 63 being full; the converter's output is
// read as level x 255 / 63, rounded to the nearest.
#pragma once

#include <array>
#include <cstdint>

namespace host::picture {

// A DAC level (0 to 63; the two top bits are ignored) as an 8-bit intensity.
constexpr uint8_t dacLevelTo8Bit(uint8_t level) {
    return static_cast<uint8_t>(((level & 0x3F) * 255 + 31) / 63);
}

// The DAC's 256 entries (R, G, B at 6 bits) as ARGB8888.
std::array<uint32_t, 256> dacColours(const std::array<uint8_t, 768>& dac);
// The same from 768 bytes as a capture's palettes.raw holds them.
std::array<uint32_t, 256> dacColours(const uint8_t* dac);

} // namespace host::picture
