// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/part_levels.h"

#include <algorithm>

namespace host::sound {

namespace {

int16_t saturated(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767));
}

} // namespace

void mixBoth(const int16_t* fm, const int16_t* midi, int16_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const int32_t sum = int32_t{fm[i]} + (midi != nullptr ? midi[i] : 0);
        out[i] = saturated(sum * BOTH_256THS / 256);
    }
}

} // namespace host::sound
