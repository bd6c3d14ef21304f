// SPDX-License-Identifier: GPL-2.0-or-later
// Credits in symbols: eleven glyphs of the font fall one after another into
// a tunnel of streaming stars, leaving glowing outlines behind.
#pragma once

#include "raster/fixed.h"
#include "text/glyph_sprite.h"

#include <cstdint>

// The symbols in the order they fall, ended by a zero byte.
extern const char letterCodes[12];
// The scene's one sprite.
extern GlyphSprite letterSprite;

// The size at which every symbol starts its fall, pixels per glyph unit.
constexpr Fixed LETTER_START_SCALE = 25 << 16;
// Texture step per frame: one row and one pixel.
constexpr uint16_t TUNNEL_STEP = 321;

// The scale with `wait` flight frames left (40 down to 1): falls like one
// over the distance, from 10 to 49.
Fixed letterScale(int16_t wait);

void runLetterDrop();

// As at program start.
void resetLetterDrop();
