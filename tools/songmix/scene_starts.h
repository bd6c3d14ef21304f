// SPDX-License-Identifier: GPL-2.0-or-later
// Where the show's scenes begin, in a run without keys: the show itself is
// played in virtual time (its scenes, records and frame loops as they are),
// and the tick count is read when each scene's first frame wait begins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace songmix {

struct ShowTimes {
    // Ticks delivered before each scene's first frame: the opening's is 0.
    std::vector<uint64_t> sceneStarts;
    // Ticks the whole show lasts; the shutdown silences the music in the last.
    uint64_t endTick = 0;
};

// Plays the show with the font file's bytes; false (and why) when it fails.
bool showTimes(const std::vector<uint8_t>& font, ShowTimes& times, std::string& error);

} // namespace songmix
