// SPDX-License-Identifier: GPL-2.0-or-later
// --sound both: the FM chip and the built-in synthesizer heard together,
// each at BOTH_LEVEL 256ths (-3 dB), so that the sum of two equally loud
// parts keeps clear of clipping and is as loud as one. Every host that
// plays both mixes by these two.
#pragma once

#include <algorithm>
#include <cstdint>

namespace host::sound {

constexpr int32_t BOTH_LEVEL = 181;

// fm becomes fm and synth mixed (count values, interleaved stereo).
inline void mixBoth(int16_t* fm, const int16_t* synth, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t sum = (int32_t{fm[i]} + synth[i]) * BOTH_LEVEL / 256;
        fm[i] = static_cast<int16_t>(std::clamp<int32_t>(sum, -32768, 32767));
    }
}

// fm at the level it has in the mix, for a stretch the synthesizer sits out.
inline void levelWithoutSynth(int16_t* fm, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        fm[i] = static_cast<int16_t>(fm[i] * BOTH_LEVEL / 256);
    }
}

} // namespace host::sound
