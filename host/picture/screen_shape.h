// SPDX-License-Identifier: GPL-2.0-or-later
// The shape mode 13h has on a VGA monitor: the 320x200 picture stretched to
// the monitor's 4:3, fitted to a window or a page in whole multiples where
// they fit, with black borders.
#pragma once

#include "host/picture/frame_record.h"

#include <array>
#include <cstdint>

namespace host::picture {

constexpr int PICTURE_WIDTH = int(FRAME_WIDTH);
constexpr int PICTURE_HEIGHT = int(FRAME_HEIGHT);
constexpr int PICTURE_PIXELS = int(FRAME_BYTES);
// One unit of window size: the picture at 4:3.
constexpr int SHAPE_WIDTH = 320;
constexpr int SHAPE_HEIGHT = 240;

// The shape the picture is shown in, as one unit of window size: 320x240,
// the 4:3 of a VGA monitor, or 320x200, square pixels (--aspect square),
// which are only ever shown in whole multiples where one fits.
struct Shape {
    int w, h;
    bool operator==(const Shape&) const = default;
};
constexpr Shape FOUR_THREE{SHAPE_WIDTH, SHAPE_HEIGHT};
constexpr Shape SQUARE_PIXELS{320, 200};

// Writes the first 64,000 bytes of display memory as rows of colours
// (dac_colours.h).
void convertPicture(const uint8_t* memory, const std::array<uint32_t, 256>& colours,
                    uint32_t* pixels, int pitchPixels);

struct Rect {
    int x, y, w, h;
    bool operator==(const Rect&) const = default;
};

// The largest area of the shape centred in an output of this size: the rest
// is border. Square pixels take the largest whole multiple that fits.
Rect letterbox(int outputWidth, int outputHeight, Shape shape = FOUR_THREE);

// The picture is first enlarged by whole numbers (no blur) to this size, the
// largest such that still fits the area, and only the step from there to the
// area is smoothed; at whole-number scales that step does nothing.
struct Size {
    int w, h;
    bool operator==(const Size&) const = default;
};
Size sharpPrescale(const Rect& area);

// The default window: the largest whole multiple of the shape (320x240)
// that fits the desktop's usable area, but at least 2.
int defaultScale(int usableWidth, int usableHeight, Shape shape = FOUR_THREE);

// A scale asked for, made no larger than the largest whole multiple of
// 320x240 that fits the desktop's usable area (but at least 1), so that no
// part of the window lies off the screen.
int fittingScale(int wanted, int usableWidth, int usableHeight, Shape shape = FOUR_THREE);
} // namespace host::picture
