// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/picture/crt_levels.h"

#include "host/picture/crt_look.h"

#include <cmath>
#include <cstring>

namespace host::picture {

namespace {

// A float's bits and back (std::bit_cast where every library has it).
uint32_t bitsOf(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float floatOf(uint32_t bits) {
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

crt::ScreenCurve makeCurve() {
    const double p = 1.0 / crt::GAMMA;
    crt::ScreenCurve curve{};
    for (int e = 0; e < 16; ++e) {
        curve.octave[std::size_t((127 + e) & 15)] =
            float(255.0 * std::pow(std::ldexp(1.0, e) / 65535.0, p));
    }
    // The polynomial through m^p at the five Chebyshev nodes of t = 2m - 3,
    // from its Chebyshev series c0/2 + c1 T1 + ... + c4 T4 written out in powers of t.
    constexpr int N = 5;
    std::array<double, N> c{};
    for (int k = 0; k < N; ++k) {
        for (int j = 0; j < N; ++j) {
            const double angle = M_PI * (j + 0.5) / N;
            c[std::size_t(k)] +=
                2.0 / N * std::pow((std::cos(angle) + 3) / 2, p) * std::cos(k * angle);
        }
    }
    curve.poly = {float(c[0] / 2 - c[2] + c[4]), float(c[1] - 3 * c[3]), float(2 * c[2] - 8 * c[4]),
                  float(4 * c[3]), float(8 * c[4])};
    return curve;
}

} // namespace

const crt::ScreenCurve& crt::screenCurve() {
    static const ScreenCurve curve = makeCurve();
    return curve;
}

uint8_t crt::screenLevel(uint32_t linear) {
    if (linear == 0) {
        return 0;
    }
    // Step for step what the vector kernel does, fused multiply-adds included.
    const ScreenCurve& curve = screenCurve();
    const uint32_t bits = bitsOf(float(linear));
    const float m = floatOf((bits & 0x007FFFFFu) | 0x3F800000u);
    const float t = std::fma(m, 2.0f, -3.0f);
    float power = curve.poly[4];
    for (int i = 3; i >= 0; --i) {
        power = std::fma(power, t, curve.poly[std::size_t(i)]);
    }
    return uint8_t(int(std::fma(curve.octave[bits >> 23 & 15], power, 0.5f)));
}

const std::array<uint8_t, 65536>& crt::screenLevels() {
    static const std::array<uint8_t, 65536> levels = [] {
        std::array<uint8_t, 65536> l{};
        for (uint32_t v = 0; v < l.size(); ++v) {
            l[v] = screenLevel(v);
        }
        return l;
    }();
    return levels;
}

} // namespace host::picture
