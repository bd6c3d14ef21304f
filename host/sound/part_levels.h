// SPDX-License-Identifier: GPL-2.0-or-later
// How loud each part is heard, one rule for every host: with both heard,
// the FM chip and the built-in synthesizer each at -3 dB before the two are
// summed, so that two equally loud parts keep clear of clipping. The live
// host mixes by it in its audio callback, the capture's video with the same
// weights.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::sound {

// With both parts heard, each at this many 256ths (-3 dB) before the sum.
constexpr int32_t BOTH_256THS = 181;
constexpr double BOTH_WEIGHT = BOTH_256THS / 256.0;

// out = (fm + midi) at BOTH_WEIGHT, saturated; midi null: the FM chip alone
// (the MIDI part left out for a moment). out may be fm.
void mixBoth(const int16_t* fm, const int16_t* midi, int16_t* out, std::size_t count);

} // namespace host::sound
