// SPDX-License-Identifier: GPL-2.0-or-later
// The first scene: the starfield shivers in from black, the title flies in
// letter by letter and glows, then title and stars turn and zoom into white.
#pragma once

#include "raster/fixed.h"

// The title's tall start shape and the shape it settles in.
constexpr FixedPoint TITLE_START_SCALE{0x00047530, 30 << 16};
constexpr FixedPoint TITLE_TARGET_SCALE{0x00047530, 10 << 16};

extern const char OPENING_TITLE[15];

// Returns when the screen is white, or early once Esc has been seen.
void runOpening();
