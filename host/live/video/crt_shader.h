// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look (host/picture/crt_look.h) as OpenGL shaders, GLSL 1.20, drawn by the
// graphics card at whatever size the window has. The work is shared as on
// the processor: the picture comes in linear light, and the weights of each
// output column and row come from CrtLook's own tables, so both draw the
// same look; the card does the per-pixel sums, in two passes as the
// processor does: each of the 200 source lines softened along the line at
// every output column, then each output pixel from one or two of them.
#pragma once

#include <string>

namespace host::live {

std::string crtVertexShader();
// Into a texture of the area's width and 200 rows, source line y at row y.
// Uniforms: picture (320x200, linear light in 16 bits), columns (width x 1:
// the four softness weights of each output column), width (of the area).
std::string crtSoftenShader();
// Over the 4:3 area. Uniforms: softened (the first pass's texture), rows
// (height x 1: the weights of its two source lines, over 4), area (x, y from
// the bottom, width, height of the 4:3 area in pixels). All textures are
// sampled by nearest texel.
std::string crtShadeShader();

// What a row weight (in 1/256) is stored as in the rows texture, 16-bit
// normalised: weight / ROW_WEIGHT_RANGE.
constexpr double ROW_WEIGHT_RANGE = 1024.0;

} // namespace host::live
