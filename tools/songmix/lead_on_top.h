// SPDX-License-Identifier: GPL-2.0-or-later
// Whether the melody is heard as the top voice: at each stroke of the lead,
// what the keys and the bass are sounding against it, and whether the
// mallet's strokes run together or stand alone as blips. Counted from the
// key-ons alone, as a listener follows the notes.
#pragma once

#include "tools/songc/song_source.h"
#include "tools/songmix/song_render.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace songmix {

// A mallet stroke dies within a sixth of a second (10 ticks): a stroke with
// no other on its channel that near before or after it is heard alone.
constexpr uint64_t STROKE_RING_TICKS = 10;

struct Voices {
    uint8_t leadChannel = 0;
    uint16_t mallet = 0; // the melody track's channels, as channel bits
    uint16_t keys = 0;
    uint16_t bass = 0;
};

struct LeadOnTop {
    std::size_t leadStrokes = 0;
    // Strokes at which a keys channel sounds a note above the lead, the
    // lead's own note, and at which the bass sounds at or above it. A
    // channel sounds the note it last struck, however long ago: nothing in
    // the tune keys a note off, and the MIDI part holds it until the next.
    std::size_t keysAbove = 0;
    std::size_t keysUnison = 0;
    std::size_t bassAtOrAbove = 0;
    // Strokes on the mallet's channels that stand alone.
    std::size_t loneStrokes = 0;
    // The share of the ticks in which the lead has not struck for
    // STROKE_RING_TICKS or more.
    double leadSilentShare = 0;
};

// The lead: the melody track's first voice in the song (track 0's); its
// other voices answer it.
uint8_t leadChannel(const songc::SongSource& song);

// The figures for the ticks [from, to); keyOns in tick order.
LeadOnTop leadOnTop(const std::vector<KeyOn>& keyOns, const Voices& voices, uint64_t from,
                    uint64_t to);

} // namespace songmix
