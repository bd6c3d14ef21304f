// SPDX-License-Identifier: GPL-2.0-or-later
#include "scenes/starfield.h"

#include "raster/filters.h"
#include "raster/layer.h"
#include "raster/random.h"

namespace {

// Draws dust and stars into textLayer, softens them, limits them to a nibble and copies the result
// to backLayer. Positions come from random16, whose state runs on between calls. One call takes 61
// * 5002 + 9 * 41 = 305,491 values here, so changing these counts shifts whatever is drawn from
// the generator later.
constexpr int DUST_WALKS = 61;
constexpr int DUST_STEPS = 5001;
constexpr uint16_t DUST_BLUR_PASSES = 4;
constexpr int STAR_BATCHES = 9;
constexpr int STARS_PER_BATCH = 41;
constexpr uint8_t STAR_LEVEL = 16;
constexpr uint8_t BRIGHTEST = 15;

// A position anywhere in the block, rows 200 to 204 of the tail included.
struct Position {
    int16_t x;
    int16_t y;
};

inline Position randomPosition() {
    const uint16_t r = random16();
    // 65535 gives x 255 and y 204, the last byte of the block.
    return Position{static_cast<int16_t>(r % 320), static_cast<int16_t>(r / 320)};
}

} // namespace

void drawStarfield() {
    // The star spans write to DrawTarget, so it must point at textLayer until they are done.
    DrawTarget = textLayer;
    clearLayer(textLayer, 0);

    // Dust: random walks that wander freely, wrapping through the block.
    uint8_t* dust = textLayer.layer;
    for (int walk = 0; walk < DUST_WALKS; ++walk) {
        const Position start = randomPosition();
        uint16_t offset = static_cast<uint16_t>(textLayer.start + start.x + 320 * start.y);
        for (int step = 0; step < DUST_STEPS; ++step) {
            const uint16_t r = random16();
            if (r < 0x4000) {
                offset = static_cast<uint16_t>(offset + 1);
            } else if (r < 0x8000) {
                offset = static_cast<uint16_t>(offset - 1);
            } else if (r < 0xC000) {
                offset = static_cast<uint16_t>(offset + 320);
            } else {
                // From offset 100 this wraps to 65316, still inside the block.
                offset = static_cast<uint16_t>(offset - 320);
            }
            ++dust[offset];
        }
    }
    blurLayer(textLayer, DUST_BLUR_PASSES);

    // Stars: crosses blurred once per later batch, so the first are softest.
    for (int batch = 0; batch < STAR_BATCHES; ++batch) {
        for (int star = 0; star < STARS_PER_BATCH; ++star) {
            const Position centre = randomPosition();
            horizontalSpan(static_cast<int16_t>(centre.x - 3), centre.y, 7, STAR_LEVEL);
            verticalSpan(centre.x, static_cast<int16_t>(centre.y - 3), 7, STAR_LEVEL);
        }
        blurLayer(textLayer, 1);
    }

    // Composition needs values that fit a nibble, and stars start at 16; clamping before the copy
    // covers both layers.
    clampLayer(textLayer, BRIGHTEST);
    copyLayer(backLayer, textLayer);
    DrawTarget = VideoPage;
}
