// SPDX-License-Identifier: GPL-2.0-or-later
// Writes a picture of ARGB8888 pixels as an 8-bit RGB PNG into an open file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host::picture {

// False with libpng's reason when encoding failed; the caller closes file.
bool writeRgbPng(FILE* file, const uint32_t* pixels, int width, int height, int pitchPixels,
                 std::string& error);

} // namespace host::picture
