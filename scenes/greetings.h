// SPDX-License-Identifier: GPL-2.0-or-later
// The last scene: greetings one line at a time, each flying in large and
// shrinking into place, over a polar warp of text and stars, then black.
#pragma once

#include "raster/fixed.h"

#include <cstdint>

struct GreetingsScene {
    double tunnelScale;
    int16_t textureStep;
    // Subtracted from the text view offset every frame.
    int16_t textViewStep;
    FixedPoint startScale;
    // Segments and marks: "~" holds the line, "^" lets it go.
    const char* text;
    // 0 places each line at once.
    uint16_t flightFrames;
    int16_t holdFrames;
    int16_t lineFrames;
    int16_t breakFrames;
};

extern const GreetingsScene greetingsScene;

// Where the text view starts in textLayer this frame; it drifts by the
// scene's textViewStep every frame.
extern uint16_t textViewOffset;

// Bytes the current line keeps of a segment; the rest of a longer one is
// skipped.
constexpr int GREETINGS_LINE_BYTES = 30;
// Where every line settles: its scale, and the y of its pen.
constexpr FixedPoint GREETINGS_LINE_SCALE{3 << 16, 6 << 16};
constexpr Fixed GREETINGS_LINE_Y = 0x00471C71;

void runGreetings(const GreetingsScene& scene);

// As at program start.
void resetGreetings();
