// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/picture/screen_shape.h"

#include <algorithm>

namespace host::picture {

void convertPicture(const uint8_t* memory, const std::array<uint32_t, 256>& colours,
                    uint32_t* pixels, int pitchPixels) {
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        const uint8_t* from = memory + y * PICTURE_WIDTH;
        // The pitch counts pixels, not bytes; anything between the picture's width and the pitch
        // is left as it was.
        uint32_t* to = pixels + y * pitchPixels;
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            to[x] = colours[from[x]];
        }
    }
}

Rect letterbox(int outputWidth, int outputHeight, Shape shape) {
    if (shape == SQUARE_PIXELS) {
        // For 1000x700, k is min(3, 3) = 3: a 960x600 area at 20, 50.
        const int k = std::min(outputWidth / shape.w, outputHeight / shape.h);
        // An output smaller than one unit falls through to the fractional fit below.
        if (k >= 1) {
            return Rect{(outputWidth - k * shape.w) / 2, (outputHeight - k * shape.h) / 2,
                        k * shape.w, k * shape.h};
        }
    }
    // Each side is limited by the other: at 4:3, 1920x1080 gives w = 1440 and h = 1080, with
    // borders of 240 left and right.
    const int w = std::min(outputWidth, outputHeight * shape.w / shape.h);
    const int h = std::min(outputHeight, outputWidth * shape.h / shape.w);
    return Rect{(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

Size sharpPrescale(const Rect& area) {
    // The two factors are independent: a 1440x1080 area gives 4 across and 5 down, 1280x1000.
    return Size{PICTURE_WIDTH * std::max(1, area.w / PICTURE_WIDTH),
                PICTURE_HEIGHT * std::max(1, area.h / PICTURE_HEIGHT)};
}

int defaultScale(int usableWidth, int usableHeight, Shape shape) {
    // The minimum wins even where a scale of 2 doesn't fit.
    return std::max(2, std::min(usableWidth / shape.w, usableHeight / shape.h));
}

int fittingScale(int wanted, int usableWidth, int usableHeight, Shape shape) {
    return std::max(1, std::min(wanted, std::min(usableWidth / shape.w, usableHeight / shape.h)));
}
} // namespace host::picture
