// SPDX-License-Identifier: GPL-2.0-or-later
#include "raster/filters.h"

#include "raster/random.h"

#include <algorithm>
#include <cstring>

namespace {

// n bytes from src offset from to dst offset to, each offset wrapping in its block.
void copyWrapped(uint8_t* dst, uint32_t to, const uint8_t* src, uint32_t from, uint32_t n) {
    while (n > 0) {
        to &= 0xFFFF;
        from &= 0xFFFF;
        const uint32_t chunk = std::min({n, 0x10000 - to, 0x10000 - from});
        std::memcpy(dst + to, src + from, chunk);
        to += chunk;
        from += chunk;
        n -= chunk;
    }
}

// One row of 320 bytes in 16-byte moves: short enough that a call to
// memcpy, or a string move, costs more than the copy.
inline void copyRow(uint8_t* dst, const uint8_t* src) {
    using Chunk = uint8_t __attribute__((vector_size(16)));
#pragma GCC unroll 20
    for (int i = 0; i < 320; i += 16) {
        Chunk chunk;
        std::memcpy(&chunk, src + i, sizeof chunk);
        std::memcpy(dst + i, &chunk, sizeof chunk);
    }
}

} // namespace

void blurLayer(LayerRef layer, uint16_t passes) {
    uint8_t* b = layer.layer;
    for (uint16_t pass = 0; pass < passes; ++pass) {
        // Offset 0 first, then downwards from the top of the block, so the
        // neighbours below offset p are still the old ones.
        b[0] = static_cast<uint8_t>((b[0] + b[0xFFFF] + b[0x10000 - 320] + b[0x10000 - 321]) >> 2);
        // From 65,535 down to 322 every neighbour read is an old byte, so
        // sixteen bytes can go at once, each block read whole before it is
        // stored and never read again.
        uint32_t p = 0xFFFF;
        for (; p >= 322 + 15; p -= 16) {
            using Bytes = uint8_t __attribute__((vector_size(16)));
            using Sums = uint16_t __attribute__((vector_size(32)));
            Bytes here;
            Bytes left;
            Bytes up;
            Bytes upLeft;
            std::memcpy(&here, b + p - 15, sizeof here);
            std::memcpy(&left, b + p - 16, sizeof left);
            std::memcpy(&up, b + p - 15 - 320, sizeof up);
            std::memcpy(&upLeft, b + p - 16 - 320, sizeof upLeft);
            const Sums sum =
                __builtin_convertvector(here, Sums) + __builtin_convertvector(left, Sums) +
                __builtin_convertvector(up, Sums) + __builtin_convertvector(upLeft, Sums);
            const Bytes mean = __builtin_convertvector(sum >> 2, Bytes);
            std::memcpy(b + p - 15, &mean, sizeof mean);
        }
        for (; p >= 322; --p) {
            b[p] = static_cast<uint8_t>((b[p] + b[p - 1] + b[p - 320] + b[p - 321]) >> 2);
        }
        for (uint32_t p = 321; p >= 1; --p) {
            b[p] = static_cast<uint8_t>(
                (b[p] + b[(p - 1) & 0xFFFF] + b[(p - 320) & 0xFFFF] + b[(p - 321) & 0xFFFF]) >> 2);
        }
    }
}

void wobbleCopy(LayerRef source, uint16_t amplitude) {
    for (uint32_t i = 0; i < 200; ++i) {
        const int32_t r = random16();
        const int32_t shift = static_cast<int32_t>(amplitude) * (r - 32767) / 65536;
        const uint32_t from = source.start + i * 320 + static_cast<uint32_t>(shift);
        const uint32_t to = DrawTarget.start + i * 320;
        if (source.layer != DrawTarget.layer) {
            const uint32_t f = from & 0xFFFF;
            const uint32_t t = to & 0xFFFF;
            if (f + 320 <= LAYER_BYTES && t + 320 <= LAYER_BYTES) {
                copyRow(DrawTarget.layer + t, source.layer + f);
            } else {
                copyWrapped(DrawTarget.layer, t, source.layer, f, 320);
            }
        } else {
            // Within one block the byte order of the copy shows.
            for (uint32_t x = 0; x < 320; ++x) {
                DrawTarget.layer[(to + x) & 0xFFFF] = source.layer[(from + x) & 0xFFFF];
            }
        }
    }
}
