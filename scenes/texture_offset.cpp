// SPDX-License-Identifier: GPL-2.0-or-later
#include "scenes/texture_offset.h"

uint16_t textureOffset = 0;
