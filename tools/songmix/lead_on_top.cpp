// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/songmix/lead_on_top.h"

#include <array>

namespace songmix {

namespace {

// Judges how clearly the lead is heard, working from a list of key-ons in tick order. leadOnTop
// walks the list one tick at a time, remembering the last note struck on each channel, and
// compares those notes with the lead's at its strokes inside [from, to). Key-ons before from still
// update the notes, so the window opens with what was already sounding. The lone strokes and the
// silent share are then counted from per-channel tick lists.
constexpr uint8_t CHANNELS = 9;

bool has(uint16_t mask, uint8_t channel) {
    return (mask >> channel) & 1u;
}

std::vector<uint64_t> strokesOn(const std::vector<KeyOn>& keyOns, uint8_t channel) {
    std::vector<uint64_t> ticks;
    for (const KeyOn& k : keyOns) {
        if (k.channel == channel) {
            ticks.push_back(k.tick);
        }
    }
    return ticks;
}

std::size_t loneStrokes(const std::vector<uint64_t>& ticks, uint64_t from, uint64_t to) {
    std::size_t lone = 0;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        if (ticks[i] < from || ticks[i] >= to) {
            continue;
        }
        // Neighbours outside [from, to) still count as company. Strokes at 100, 110 and 121 leave
        // only 121 alone: 10 ticks is near, 11 is not.
        const bool previousNear = i > 0 && ticks[i] - ticks[i - 1] <= STROKE_RING_TICKS;
        const bool nextNear = i + 1 < ticks.size() && ticks[i + 1] - ticks[i] <= STROKE_RING_TICKS;
        lone += !previousNear && !nextNear;
    }
    return lone;
}

double silentShare(const std::vector<uint64_t>& strokes, uint64_t from, uint64_t to) {
    if (to <= from) {
        return 0;
    }
    uint64_t silent = 0;
    std::size_t next = 0;
    bool struck = false;
    uint64_t last = 0;
    for (uint64_t tick = from; tick < to; ++tick) {
        while (next < strokes.size() && strokes[next] <= tick) {
            last = strokes[next++];
            struck = true;
        }
        // A stroke at tick 20 covers ticks 20 to 29, and 30 is silent. Ticks before the first
        // stroke are silent too.
        silent += !struck || tick - last >= STROKE_RING_TICKS;
    }
    return static_cast<double>(silent) / static_cast<double>(to - from);
}

} // namespace

uint8_t leadChannel(const songc::SongSource& song) {
    for (const songc::Voice& voice : song.voices) {
        if (voice.track == 0) {
            return voice.channel;
        }
    }
    return 0;
}

LeadOnTop leadOnTop(const std::vector<KeyOn>& keyOns, const Voices& voices, uint64_t from,
                    uint64_t to) {
    LeadOnTop f;
    std::array<int, CHANNELS> sounding;
    // -1 marks a channel not struck yet, so note 0 still counts as sounding.
    sounding.fill(-1);
    for (std::size_t i = 0; i < keyOns.size();) {
        // Every key-on of a tick first: what is struck with the lead sounds with it.
        const uint64_t tick = keyOns[i].tick;
        int lead = -1;
        for (; i < keyOns.size() && keyOns[i].tick == tick; ++i) {
            // Channels must be below CHANNELS, as they index this array.
            sounding[keyOns[i].channel] = keyOns[i].note;
            if (keyOns[i].channel == voices.leadChannel) {
                lead = keyOns[i].note;
            }
        }
        if (lead < 0 || tick < from || tick >= to) {
            continue;
        }
        ++f.leadStrokes;
        bool above = false;
        bool unison = false;
        bool bass = false;
        for (uint8_t c = 0; c < CHANNELS; ++c) {
            if (sounding[c] < 0) {
                continue;
            }
            // Flags rather than counts: two keys channels above one lead stroke add one to
            // keysAbove.
            above |= has(voices.keys, c) && sounding[c] > lead;
            unison |= has(voices.keys, c) && sounding[c] == lead;
            bass |= has(voices.bass, c) && sounding[c] >= lead;
        }
        f.keysAbove += above;
        f.keysUnison += unison;
        f.bassAtOrAbove += bass;
    }
    for (uint8_t c = 0; c < CHANNELS; ++c) {
        if (has(voices.mallet, c)) {
            f.loneStrokes += loneStrokes(strokesOn(keyOns, c), from, to);
        }
    }
    f.leadSilentShare = silentShare(strokesOn(keyOns, voices.leadChannel), from, to);
    return f;
}

} // namespace songmix
