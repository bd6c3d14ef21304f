// SPDX-License-Identifier: GPL-2.0-or-later
// The song data block as C++ source (music/song_data.h and song_data.cpp),
// and as the raw bytes the show plays.
#pragma once

#include "tools/songc/song_compiler.h"

#include <string>

namespace songc {

std::string songDataHeader(const CompiledSong& song);
std::string songDataSource(const CompiledSong& song);

} // namespace songc
