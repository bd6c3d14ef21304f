// SPDX-License-Identifier: GPL-2.0-or-later
// The frame as the page's canvas takes it: RGBA bytes, either the 320x200
// picture itself (the page enlarges it by whole numbers, as the live host's
// sharp scaling does) or, with the CRT look, the look drawn at the size the
// picture has on screen.
#pragma once

#include "host/picture/crt_look.h"

#include <array>
#include <cstdint>
#include <vector>

namespace host::web {

// The DAC's colours with red and blue swapped: as 32-bit pixels on this
// little-endian machine they are the canvas's R, G, B, A bytes.
std::array<uint32_t, 256> canvasColours(const std::array<uint8_t, 768>& dac);

class PagePicture {
  public:
    // Larger CRT areas are drawn at this size and scaled by the browser:
    // the look's cost grows with its area.
    static constexpr int LARGEST_CRT_WIDTH = 1600;

    // The look on or off, and the size of the picture's area on screen in
    // device pixels.
    void setCrt(bool on) { crt_ = on; }
    bool crt() const { return crt_; }
    void setArea(int width, int height);

    // Draws the frame; pixels() holds width() x height() RGBA pixels then.
    void draw(const uint8_t* memory, const std::array<uint8_t, 768>& dac);
    const uint8_t* pixels() const { return reinterpret_cast<const uint8_t*>(pixels_.data()); }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    bool crt_ = false;
    int areaWidth_ = 0;
    int areaHeight_ = 0;
    int width_ = 0;
    int height_ = 0;
    picture::CrtLook look_;
    std::vector<uint32_t> pixels_;
};

} // namespace host::web
