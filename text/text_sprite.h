// SPDX-License-Identifier: GPL-2.0-or-later
// Text strings: a line of glyph sprites that glide together, the two morph
// loops that animate it, still multi-line pages, and centring on the screen.
#pragma once

#include "raster/fixed.h"
#include "text/glyph_sprite.h"

#include <cstdint>

// The longest line setText accepts.
constexpr int16_t MAX_TEXT_GLYPHS = 20;
// Extra space after every glyph of a page (0.48828125 pixel).
constexpr Fixed BLOCK_LETTER_GAP = 32000;
// Page marks: next line, and half a line down.
constexpr uint8_t NEW_LINE_MARK = '^';
constexpr uint8_t HALF_LINE_MARK = '~';
constexpr Fixed SCREEN_WIDTH_FIXED = 320 * 65536;
constexpr Fixed SCREEN_HEIGHT_FIXED = 200 * 65536;
// Longest text a sprite stores.
constexpr int TEXT_CAPACITY = 255;

struct TextSprite {
    // Slot i holds character i + 1; one more slot than setText ever fills.
    GlyphSprite glyphs[MAX_TEXT_GLYPHS + 1];
    FixedPoint position;       // of the last accepted setText
    FixedPoint scale;          // of the last accepted setText
    FixedPoint targetPosition; // of the last glideText
    FixedPoint targetScale;    // of the last glideText
    uint16_t glideFrames;
    uint8_t text[TEXT_CAPACITY + 1]; // zero-terminated copy of the last setText string
    int16_t length;                  // its length, also when setText refused it
};

// Lays the string out from position at scale; -1 (nothing laid out) when it is
// longer than MAX_TEXT_GLYPHS.
int16_t setText(const char* string, FixedPoint position, FixedPoint scale, TextSprite& sprite);
// Every glyph glides over frames frames to its place in the same layout at
// the target position and scale.
void glideText(FixedPoint targetPosition, FixedPoint targetScale, uint16_t frames,
               TextSprite& sprite);
// The letters fly in one after another, each over its own glide.
void morphTextIn(TextSprite& sprite);
// All letters move together until the first has arrived; -1 then, 0 when
// the loop stopped on quitRequested.
int16_t morphTextOut(TextSprite& sprite);
// Renders a page ("^" and "~" break lines) repeats times, blurring after each
// pass, into textLayer; nothing is composed or waited for.
void drawTextBlock(const char* text, FixedPoint position, FixedPoint scale, int16_t repeats);
// The position that centres one line at scale on the 320 x 200 screen.
void centreText(const char* string, FixedPoint scale, FixedPoint& result);

// The glyph slots the morphs and glides work on: the laid-out length, or none
// when setText refused the string.
int16_t textGlyphCount(const TextSprite& sprite);
