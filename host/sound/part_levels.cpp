// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/part_levels.h"

#include <algorithm>
#include <cmath>

namespace host::sound {

namespace {

int16_t saturated(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
}

} // namespace

// Far above anything the command line allows, and clear of overflow.
constexpr double LOUDEST = 65536;

// The gain is clamped before scaling, so a negative one becomes 0; 0.5 is kept as 32768.
PartLevel::PartLevel(double gain) : q16_(std::llround(std::clamp(gain, 0.0, LOUDEST) * UNITY)) {}

void PartLevel::apply(int16_t* samples, std::size_t count) const {
    if (unity()) {
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Adding half of UNITY makes the shift round to the nearest value: at gain 0.5 a sample of
        // 3 gives (98304 + 32768) >> 16 = 2.
        samples[i] = saturated((samples[i] * q16_ + UNITY / 2) >> 16);
    }
}

void LevelledSource::render(int16_t* out, uint32_t frames) {
    source_.render(out, frames);
    level_.apply(out, 2 * std::size_t{frames});
}

void mixBoth(const int16_t* fm, const int16_t* midi, int16_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const int32_t sum = int32_t{fm[i]} + (midi != nullptr ? midi[i] : 0);
        // The weight applies even when midi is null, so the chip's level does not jump: 10000
        // alone still gives 7070.
        out[i] = saturated(sum * BOTH_256THS / 256);
    }
}

} // namespace host::sound
