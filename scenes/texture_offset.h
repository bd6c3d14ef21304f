// SPDX-License-Identifier: GPL-2.0-or-later
// Where the warps of the scenes read their texture: a 16-bit offset into
// the texture's block that moves every frame and wraps, so the texture
// scrolls endlessly through the block.
#pragma once

#include <cstdint>

extern uint16_t textureOffset;
