// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/picture/screen_shape.h"

#include <algorithm>

namespace host::picture {

void convertPicture(const uint8_t* memory, const std::array<uint32_t, 256>& colours,
                    uint32_t* pixels, int pitchPixels) {
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        const uint8_t* from = memory + y * PICTURE_WIDTH;
        uint32_t* to = pixels + y * pitchPixels;
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            to[x] = colours[from[x]];
        }
    }
}

Rect letterbox(int outputWidth, int outputHeight) {
    const int w = std::min(outputWidth, outputHeight * SHAPE_WIDTH / SHAPE_HEIGHT);
    const int h = std::min(outputHeight, outputWidth * SHAPE_HEIGHT / SHAPE_WIDTH);
    return Rect{(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

Size sharpPrescale(const Rect& area) {
    return Size{PICTURE_WIDTH * std::max(1, area.w / PICTURE_WIDTH),
                PICTURE_HEIGHT * std::max(1, area.h / PICTURE_HEIGHT)};
}

int defaultScale(int usableWidth, int usableHeight) {
    return std::max(2, std::min(usableWidth / SHAPE_WIDTH, usableHeight / SHAPE_HEIGHT));
}

int fittingScale(int wanted, int usableWidth, int usableHeight) {
    return std::max(
        1, std::min(wanted, std::min(usableWidth / SHAPE_WIDTH, usableHeight / SHAPE_HEIGHT)));
}
} // namespace host::picture
