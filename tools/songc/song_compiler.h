// SPDX-License-Identifier: GPL-2.0-or-later
// From the parsed notation to the song data block: the instruments, each
// track's voices merged into one event stream, the track table.
#pragma once

#include "tools/songc/song_source.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace songc {

struct CompiledSong {
    std::string sourceName;
    std::vector<uint8_t> bytes;
    std::array<uint16_t, SONG_TRACKS> trackStart{};
    // For each byte: the source line it came from (0: none) and the tick of
    // the pass at which the player reads it.
    std::vector<int> lineOfByte;
    std::vector<uint32_t> tickOfByte;
    // Ticks where the bars begin (bar 1 first), for reading the bytes by bar.
    std::vector<uint32_t> barStarts;
};

// The delays (in ticks) that make up a gap, largest first; empty when the
// gap cannot be written with the delays the tune allows.
std::vector<uint32_t> splitGap(uint32_t ticks);

// Fills song; false when diagnostics were added.
bool compileSong(const SongSource& source, CompiledSong& song,
                 std::vector<Diagnostic>& diagnostics);

} // namespace songc
