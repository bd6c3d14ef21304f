// SPDX-License-Identifier: GPL-2.0-or-later
// One recorded frame: what the display memory and the DAC held when a
// frame wait began.
#pragma once

#include <array>
#include <cstdint>

constexpr uint32_t FRAME_WIDTH = 320;
constexpr uint32_t FRAME_HEIGHT = 200;
constexpr uint32_t FRAME_BYTES = FRAME_WIDTH * FRAME_HEIGHT;
constexpr uint32_t PALETTE_BYTES = 768;

struct FrameRecord {
    uint32_t index;
    std::array<uint8_t, FRAME_BYTES> picture;
    std::array<uint8_t, PALETTE_BYTES> palette; // R G B, 6-bit levels
};

// A DAC level (0 to 63) as an 8-bit intensity, 63 being full.
constexpr uint8_t dacLevelTo8Bit(uint8_t level) {
    return static_cast<uint8_t>(((level & 0x3F) * 255 + 31) / 63);
}

// Takes frames as they are recorded and writes them somewhere.
class FrameSink {
  public:
    virtual ~FrameSink() = default;
    virtual void frame(const FrameRecord& record) = 0;
    // No more frames: write out and close; throws OutputError.
    virtual void close() = 0;
    // Give the closed files their own names; throws OutputError.
    virtual void publish() = 0;
};
