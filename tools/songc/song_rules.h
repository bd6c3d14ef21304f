// SPDX-License-Identifier: GPL-2.0-or-later
// The checks a song data block must pass: the player's song rules, and the
// shape of the show's tune. Every failure names the source line and the rule.
#pragma once

#include "tools/songc/song_compiler.h"

#include <string>
#include <vector>

namespace songc {

// Decodes the block as the player would and checks it; fills report with a
// summary of what it found. False when diagnostics were added.
bool checkSong(const CompiledSong& song, std::vector<Diagnostic>& diagnostics, std::string& report);

} // namespace songc
