// SPDX-License-Identifier: GPL-2.0-or-later
// Glyph sprites: one character of the font placed on the screen, with a glide
// that moves and rescales it by fixed steps, drawn as rows of Bezier dots.
#pragma once

#include "raster/fixed.h"

#include <cstdint>

struct GlyphSprite {
    FixedPoint position;     // pixel position of glyph unit (0, 0)
    FixedPoint scale;        // pixels per glyph unit
    FixedPoint positionStep; // change of position per glide frame
    FixedPoint scaleStep;    // change of scale per glide frame
    uint16_t framesLeft;     // glide frames still to run; 0 = standing still
    uint8_t character;
    int16_t advance; // the glyph's advance, or -1 when the font has none
};

// Steps per stroke in drawGlyph: 65 dots.
constexpr int16_t GLYPH_DOT_STEPS = 64;
// One above the 4-bit range: the decay blur after drawing brings it down.
constexpr uint8_t GLYPH_COLOUR = 16;

// Binds a character to a still sprite; returns its advance or -1.
int16_t setGlyph(uint8_t character, FixedPoint position, FixedPoint scale, GlyphSprite& sprite);
// Starts a glide towards the target over frames (at least 1) frames.
void glideGlyph(FixedPoint targetPosition, FixedPoint targetScale, uint16_t frames,
                GlyphSprite& sprite);
// Draws the sprite, then takes one glide step: 0 while gliding, -1 once ended.
int16_t stepGlyph(GlyphSprite& sprite);
// Draws the sprite's strokes into textLayer; leaves DrawTarget at VideoPage.
void drawGlyph(const GlyphSprite& sprite);
// Plots a quadratic Bezier stroke as steps + 1 three-pixel dots into
// DrawTarget, skipping dots outside the 320 x 200 picture.
void drawBezierDots(FixedPoint start, FixedPoint end, FixedPoint control, int16_t steps,
                    uint8_t colour);
