// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look's last step: linear light (0..65535) back to an 8-bit screen
// level, 255 x (light / 65535)^(1 / 2.2) rounded. A table of all 65,536 answers
// costs a memory read per channel, which vector code cannot do quickly, so the
// curve is computed instead: the light as a float is 2^e x m with m in [1, 2),
// so its power is one constant per octave e times m's power, and m's power on
// [1, 2) is a polynomial of degree 4. That is within 0.003 of a level of the
// exact power everywhere, and every kernel computes it the same way, so the
// picture is the same on every processor.
#pragma once

#include <array>
#include <cstdint>

namespace host::picture::crt {

struct ScreenCurve {
    // By the low four bits of the float's exponent field: the octave's factor.
    std::array<float, 16> octave;
    // m^(1/2.2) as a polynomial in t = 2m - 3 (t in [-1, 1)), lowest power first.
    std::array<float, 5> poly;
};
const ScreenCurve& screenCurve();

// The level of linear light (at most 65535), as the vector kernels compute it.
uint8_t screenLevel(uint32_t linear);

// screenLevel of every value, for the kernel without vector units.
const std::array<uint8_t, 65536>& screenLevels();

} // namespace host::picture::crt
