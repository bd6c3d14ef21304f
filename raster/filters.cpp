#include "raster/filters.h"

#include "raster/random.h"

#include <algorithm>
#include <cstring>

namespace {

// decayBlur reaches relative offsets 0 to 64,959 only; the kernel below
// works on them as one straight run of bytes.
constexpr uint32_t DECAY_SPAN = 202 * 320 + 319;

// Rows that decay together along a diagonal. Row r's pixel x needs row
// r + 1's new pixel x and its own new pixel x - 1; row r - 1's pixels from
// x on must still be old. Running row r + 1 one pixel ahead of row r keeps
// all of that and gives the processor DECAY_LANES independent chains.
constexpr int DECAY_LANES = 8;

using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Words16 = int16_t __attribute__((vector_size(32)));

// The part of each sum that only needs old bytes: the upper neighbour plus
// the right one, less the 1 that every non-zero sum loses. The zeroing of
// the first two and the last pixel of each row is folded in here: the right
// neighbour of pixel 0 and of pixel 318 reads as 0, and pixel 0 takes the
// old last pixel of the row above as its left neighbour.
inline void oldSums(const uint8_t* row, int16_t* out) {
    const uint8_t* up = row - 320;
    for (int x = 0; x < 320; x += 16) {
        Bytes16 u;
        Bytes16 r;
        std::memcpy(&u, up + x, sizeof u);
        std::memcpy(&r, row + x + 1, sizeof r);
        const Words16 sum =
            __builtin_convertvector(u, Words16) + __builtin_convertvector(r, Words16) - 1;
        std::memcpy(out + x, &sum, sizeof sum);
    }
    out[0] = static_cast<int16_t>(up[0] + row[-1] - 1);
    out[318] = static_cast<int16_t>(up[318] - 1);
}

// The four-neighbour mean less a quarter, rounded down and never below 0,
// from the sum less 1.
// t is never below -1, and (t >> 2) - (t >> 31) is 0 for it.
inline int decayBiased(int t) {
    return (t >> 2) - (t >> 31);
}

// Rows top, top - 1, ..., top - Lanes + 1, bottom row first. The zeroing of
// the first pixel of the row below is folded in as a lower neighbour of 0
// for pixel 0; the zeros themselves are stored at the end.
template <int Lanes> void decayBand(uint8_t* b, int top) {
    alignas(32) int16_t sums[Lanes][320];
    for (int k = 0; k < Lanes; ++k) {
        oldSums(b + (top - k) * 320, sums[k]);
    }
    int prev[Lanes] = {};
    uint8_t* bottom = b + top * 320;
    // Row top - k computes pixel i - k at step i.
    auto slowStep = [&](int i) {
        for (int k = Lanes - 1; k >= 0; --k) {
            const int x = i - k;
            if (x >= 0 && x <= 318) {
                uint8_t* row = bottom - k * 320;
                const int t = x == 0 ? sums[k][0] : sums[k][x] + prev[k] + row[x + 320];
                prev[k] = decayBiased(t);
                row[x] = static_cast<uint8_t>(prev[k]);
            }
        }
    };
    int i = 0;
    for (; i < Lanes; ++i) {
        slowStep(i);
    }
    for (; i <= 318; ++i) {
        // Highest row first, so prev[k - 1] still holds the pixel below.
#pragma GCC unroll 8
        for (int k = Lanes - 1; k >= 0; --k) {
            uint8_t* row = bottom - k * 320;
            const int x = i - k;
            const int down = k == 0 ? row[x + 320] : prev[k - 1];
            const int v = decayBiased(sums[k][x] + down + prev[k]);
            prev[k] = v;
            row[x] = static_cast<uint8_t>(v);
        }
    }
    for (; i < 318 + Lanes; ++i) {
        slowStep(i);
    }
}

void decayRun(uint8_t* b) {
    std::memset(b, 0, 320);
    std::memset(b + 199 * 320, 0, 320);
    int top = 201;
    for (; top >= DECAY_LANES; top -= DECAY_LANES) {
        decayBand<DECAY_LANES>(b, top);
    }
    for (; top >= 1; --top) {
        decayBand<1>(b, top);
    }
    for (int n = 1; n <= 201; ++n) {
        b[n * 320 + 319] = 0;
        b[(n + 1) * 320] = 0;
    }
}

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
        for (uint32_t p = 0xFFFF; p >= 322; --p) {
            b[p] = static_cast<uint8_t>((b[p] + b[p - 1] + b[p - 320] + b[p - 321]) >> 2);
        }
        for (uint32_t p = 321; p >= 1; --p) {
            b[p] = static_cast<uint8_t>(
                (b[p] + b[(p - 1) & 0xFFFF] + b[(p - 320) & 0xFFFF] + b[(p - 321) & 0xFFFF]) >> 2);
        }
    }
}

void decayBlur(LayerRef layer) {
    const uint32_t start = layer.start;
    if (start + DECAY_SPAN <= LAYER_BYTES) {
        decayRun(layer.layer + start);
        return;
    }
    // The rows wrap past the end of the block: work on a straightened copy.
    static uint8_t straight[DECAY_SPAN];
    copyWrapped(straight, 0, layer.layer, start, DECAY_SPAN);
    decayRun(straight);
    const uint32_t first = LAYER_BYTES - start;
    std::memcpy(layer.layer + start, straight, first);
    std::memcpy(layer.layer, straight + first, DECAY_SPAN - first);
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
