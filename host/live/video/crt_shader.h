// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look (host/picture/crt_look.h) as OpenGL shaders, GLSL 1.20, drawn by the
// graphics card at whatever size the window has. The work is shared as on
// the processor: the picture comes in linear light, and the weights of each
// output column and row come from CrtLook's own tables, so both draw the
// same look; the card does the per-pixel sums.
#pragma once

#include <string>

namespace host::live {

std::string crtVertexShader();
// Uniforms: picture (320x200, linear light in 16 bits), columns (width x 1:
// the four softness weights of each output column), rows (height x 1: the
// weights of its two source lines, over 4), area (x, y from the bottom,
// width, height of the 4:3 area in pixels). All sampled by nearest texel.
std::string crtFragmentShader();

// What a row weight (in 1/256) is stored as in the rows texture, 16-bit
// normalised: weight / ROW_WEIGHT_RANGE.
constexpr double ROW_WEIGHT_RANGE = 1024.0;

} // namespace host::live
