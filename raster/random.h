// SPDX-License-Identifier: GPL-2.0-or-later
// The show's one pseudo-random generator: 16-bit, fixed start, never reseeded,
// so every run draws the same sequence.
#pragma once

#include <cstdint>

// The generator's two words, both 0 at program start.
struct RandomState {
    uint16_t s1;
    uint16_t s2;
};

extern RandomState randomState;

// The next value of the sequence. Inline: wobbleCopy draws one per row.
inline uint16_t random16() {
    auto rotl2 = [](uint16_t v) { return static_cast<uint16_t>((v << 2) | (v >> 14)); };
    auto rotr1 = [](uint16_t v) { return static_cast<uint16_t>((v >> 1) | (v << 15)); };
    randomState.s1 = rotl2(static_cast<uint16_t>(randomState.s1 + 0xF1AD));
    randomState.s2 = static_cast<uint16_t>(rotr1(static_cast<uint16_t>(randomState.s2 + 0x3132)) +
                                           randomState.s1);
    return static_cast<uint16_t>(randomState.s1 + randomState.s2);
}

// Back to the start state, as at program start.
void resetRandom();
