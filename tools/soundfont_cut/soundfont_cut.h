// SPDX-License-Identifier: GPL-2.0-or-later
// Cuts a SoundFont 2 file down to what some notes play: the melodic presets
// (bank 0) of their programs, and of those only the zones a note falls in
// (by key and velocity, in the preset and then in its instrument), with the
// samples those zones play (and their stereo partners); everything else of
// the file as it was. Each sample keeps the points around it that a
// synthesizer may read beyond its ends, so the cut font sounds exactly as
// the whole one for those notes.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A note-on: its key and velocity.
using KeyVelocity = std::pair<uint8_t, uint8_t>;
// The notes each program plays.
using PlayedNotes = std::map<uint16_t, std::set<KeyVelocity>>;

struct SoundfontCut {
    std::vector<uint8_t> bytes; // the cut file
    std::size_t presets = 0;
    std::size_t instruments = 0;
    std::size_t samples = 0;
};

// Throws std::runtime_error naming what is wrong with a file that is no
// SoundFont 2, or lacks one of the programs.
SoundfontCut cutSoundfont(const std::vector<uint8_t>& file, const PlayedNotes& played);
