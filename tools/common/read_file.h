// SPDX-License-Identifier: GPL-2.0-or-later
// A whole file read into a string, for the tools that read their sources:
// a regular file only, opened without blocking, and no larger than what it
// is can be (host/files/input_file.h).
#pragma once

#include "host/files/input_file.h"

#include <cstddef>
#include <string>

// A source text (a song, a font's source, the song data made from one):
// a hundred times today's, and then some.
constexpr std::size_t SOURCE_TEXT_LIMIT = std::size_t{1} << 20;
// A compiled font: the show's loader takes at most 32,255 bytes.
constexpr std::size_t COMPILED_FONT_LIMIT = std::size_t{64} << 10;

// False with "cannot read PATH: <reason>" when the file cannot be had whole.
inline bool readFile(const std::string& path, std::size_t limitBytes, std::string& text,
                     std::string& error) {
    return host::files::readSmallFile(path, limitBytes, text, error);
}
