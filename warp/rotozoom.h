// SPDX-License-Identifier: GPL-2.0-or-later
// Turned and scaled copies of a picture, one straight walk through the
// texture per screen row.
#pragma once

#include "raster/fixed.h"
#include "raster/layer.h"

#include <cstdint>

// Writes 320 x 200 bytes to destination: texture step (a, b) per pixel
// along a row and (-b, a) from row to row, with screen pixel
// (centreX, centreY) showing itself.
void rotozoom(LayerRef source, LayerRef destination, Fixed a, Fixed b, uint16_t centreX,
              uint16_t centreY);
