// SPDX-License-Identifier: GPL-2.0-or-later
// Where in a SoundFont 2 file the sample data that some programs play lies,
// read from the file's preset, instrument and sample headers, so that the
// synthesizer can be given those samples and nothing else of the file's
// 140 MB.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host::sound {

struct SoundfontSamples {
    // The sample data: the file's 'smpl' chunk.
    uint64_t dataStart = 0;
    uint64_t dataBytes = 0;
    // File offsets [first, end) within it that the programs' samples need:
    // each sample with its loop, the 46 silent points after it and a few
    // more for the interpolation. Sorted, none overlapping.
    struct Range {
        uint64_t first;
        uint64_t end;
        bool operator==(const Range&) const = default;
    };
    std::vector<Range> needed;
    // New bytes for the loop fields of every sample header the programs do
    // not play, each loop made empty at its sample's start: the synthesizer
    // looks through every sample's loop as it loads the file, and need not
    // look through loops it will never play (in memory never read in).
    // Sorted by where they go in the file.
    struct Patch {
        uint64_t at;
        std::array<uint8_t, 8> bytes;
    };
    std::vector<Patch> emptyLoops;
    // Puts the patches that fall within file bytes [first, first + count) into them.
    void patch(uint64_t first, uint8_t* bytes, uint64_t count) const;
};

// The samples of these programs of bank 0 in the SoundFont at path; nothing
// when the file cannot be read or is not laid out as a SoundFont 2 is.
std::optional<SoundfontSamples> soundfontSamples(const std::string& path,
                                                 std::span<const uint8_t> programs);

} // namespace host::sound
