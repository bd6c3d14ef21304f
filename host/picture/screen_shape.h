// SPDX-License-Identifier: GPL-2.0-or-later
// How mode 13h looks on a VGA monitor: each pixel's colour through the DAC,
// and the 320x200 picture stretched to the monitor's 4:3 shape.
#pragma once

#include <array>
#include <cstdint>

constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 200;
constexpr int PICTURE_PIXELS = PICTURE_WIDTH * PICTURE_HEIGHT;
// One unit of window size: the picture at 4:3.
constexpr int SHAPE_WIDTH = 320;
constexpr int SHAPE_HEIGHT = 240;

// The DAC's 256 entries (R, G, B at 6 bits) as ARGB8888, each level made
// 8 bits the way the converter's output is read: level x 255 / 63, rounded.
std::array<uint32_t, 256> dacColours(const std::array<uint8_t, 768>& dac);

// Writes the first 64,000 bytes of display memory as ARGB rows.
void convertPicture(const uint8_t* memory, const std::array<uint32_t, 256>& colours,
                    uint32_t* pixels, int pitchPixels);

struct Rect {
    int x, y, w, h;
    bool operator==(const Rect&) const = default;
};

// The largest 4:3 area centred in an output of this size: the rest is border.
Rect letterbox(int outputWidth, int outputHeight);

// The picture is first enlarged by whole numbers (no blur) to this size, the
// largest such that still fits the area, and only the step from there to the
// area is smoothed; at whole-number scales that step does nothing.
struct Size {
    int w, h;
    bool operator==(const Size&) const = default;
};
Size sharpPrescale(const Rect& area);

// The default window: the largest whole multiple of 320x240 that fits the
// desktop's usable area, but at least 2.
int defaultScale(int usableWidth, int usableHeight);

// A scale asked for, made no larger than the largest whole multiple of
// 320x240 that fits the desktop's usable area (but at least 1), so that no
// part of the window lies off the screen.
int fittingScale(int wanted, int usableWidth, int usableHeight);
