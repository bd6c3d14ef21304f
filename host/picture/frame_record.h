// SPDX-License-Identifier: GPL-2.0-or-later
// Mode 13h's picture as the hosts keep it: the first 64,000 bytes of display
// memory and the DAC's 768 levels, and one frame of them as recorded when a
// frame wait began.
#pragma once

#include <array>
#include <cstdint>

namespace host::picture {

constexpr uint32_t FRAME_WIDTH = 320;
constexpr uint32_t FRAME_HEIGHT = 200;
constexpr uint32_t FRAME_BYTES = FRAME_WIDTH * FRAME_HEIGHT;
constexpr uint32_t PALETTE_BYTES = 768;

struct FrameRecord {
    uint32_t index;
    std::array<uint8_t, FRAME_BYTES> picture;
    std::array<uint8_t, PALETTE_BYTES> palette; // R G B, 6-bit levels
};

} // namespace host::picture
