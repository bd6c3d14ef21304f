// SPDX-License-Identifier: GPL-2.0-or-later
// The song's MIDI part as a capture's midi.wav holds it: the show's player's
// MIDI bytes cut into messages, the notes a System Reset would leave hanging
// ended, and played on the built-in synthesizer at the first sample of their
// tick; the whole part and each track alone, which hears only the messages
// of its own channels (and every System Reset).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace songmix {

struct MidiRender {
    // Interleaved 16-bit stereo: the whole part, then one per track alone.
    std::vector<int16_t> mix;
    std::vector<std::vector<int16_t>> tracks;
};

// As renderSong plays it (song_render.h), through a synthesizer with
// soundfont. False, and a one-line reason, when the SoundFont cannot be used.
bool renderMidi(const std::vector<uint8_t>& block, uint64_t endTick,
                const std::vector<uint16_t>& trackMasks, const std::string& soundfont,
                MidiRender& render, std::string& reason);

} // namespace songmix
