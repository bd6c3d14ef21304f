// SPDX-License-Identifier: GPL-2.0-or-later
// Times the per-frame kernels beside a 64 KiB memcpy and prints each as a
// multiple of it, so the figures travel between machines.
#include "raster/filters.h"
#include "raster/layer.h"
#include "raster/random.h"
#include "scenes/starfield.h"
#include "warp/angle_table.h"
#include "warp/rotozoom.h"
#include "warp/tunnel_map.h"
#include "warp/warp_grid.h"

#include "platform/machine.h"

#include "bench/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// layerA holds the background and layerB the glyph dots; layerC is mostly the destination. The
// benchmarks share all three, so one that spoils a source must refill it.
alignas(64) Layer layerA;
alignas(64) Layer layerB;
alignas(64) Layer layerC;

LayerRef refA{layerA, 0};
LayerRef refB{layerB, 0};
LayerRef refC{layerC, 0};

// Pictures like the show's: a background of 0..15 and sparse glyph dots of 16.
void fillLayers() {
    // Restarting the sequence makes each call draw the same pictures.
    resetRandom();
    for (std::size_t i = 0; i < LAYER_BYTES; ++i) {
        layerA[i] = static_cast<uint8_t>(random16() & 15);
        layerB[i] = (random16() & 31) == 0 ? 16 : 0;
        layerC[i] = 0;
    }
}

// 16.16 fixed point, multiplied rather than shifted because corners may be negative: px(-100) is
// -6553600.
constexpr Fixed px(int n) {
    return n * 65536;
}

// The first warp scroller scene's outline.
const WarpQuad SCROLLER_QUAD{{px(0), px(50)},    {px(160), px(-100)}, {px(319), px(50)},
                             {px(319), px(100)}, {px(319), px(149)},  {px(160), px(299)},
                             {px(0), px(149)},   {px(0), px(100)},    -2};

// The base the other kernels' times are divided by. ClobberMemory, here and below, keeps the
// compiler from dropping stores nobody reads.
void BM_memcpy(benchmark::State& state) {
    for (auto _ : state) {
        std::memcpy(layerC, layerA, LAYER_BYTES);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_memcpy);

void BM_composeLayers(benchmark::State& state) {
    for (auto _ : state) {
        composeLayers(refC, refB, refA);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_composeLayers);

void BM_wobbleCopy(benchmark::State& state) {
    // wobbleCopy takes no destination argument; DrawTarget supplies it.
    DrawTarget = refC;
    for (auto _ : state) {
        wobbleCopy(refA, 20);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_wobbleCopy);

// The blur works in place, so the picture is restored, untimed, before each pass; otherwise later
// passes would blur what earlier ones left.
void BM_decayBlur(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(layerC, layerB, LAYER_BYTES);
        state.ResumeTiming();
        decayBlur(refC);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_decayBlur);

void BM_drawWarpGrid_scroller(benchmark::State& state) {
    setupWarpGrid(SCROLLER_QUAD);
    DrawTarget = refC;
    uint16_t offset = 0;
    for (auto _ : state) {
        drawWarpGrid(LayerRef{layerA, offset}, GRID_ROWS, GRID_COLUMNS, warpGrid);
        // The source scrolls between passes, and the 16-bit offset wraps: 0 is followed by 65534.
        offset = static_cast<uint16_t>(offset - 2);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_drawWarpGrid_scroller);

void BM_drawWarpGrid_tunnel(benchmark::State& state) {
    // Replaces whatever grid the scroller benchmark left in warpGrid, so each of the two sets up
    // its own before timing.
    buildTunnelMap(false, 1.0);
    DrawTarget = refC;
    uint16_t offset = 0;
    for (auto _ : state) {
        drawWarpGrid(LayerRef{layerA, offset}, GRID_ROWS, GRID_COLUMNS, warpGrid);
        // With rows of 320 bytes, this moves the source one row down and one pixel right.
        offset = static_cast<uint16_t>(offset + 321);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_drawWarpGrid_tunnel);

void BM_rotozoom(benchmark::State& state) {
    buildAngleTable();
    // The opening's spin at 60 degrees: turned and magnified by 1.2.
    const int angle = 60;
    // s is 300, so both steps shrink to 300/360 of a source pixel, which magnifies by 1.2.
    // Multiplying before dividing matters: 300 / 360 alone would be 0 in integers.
    const int32_t s = 360 - angle;
    const Fixed a = s * angleTable[angle].cosine / 360;
    const Fixed b = s * angleTable[angle].sine / 360;
    for (auto _ : state) {
        rotozoom(refA, refC, a, b, 160, 100);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_rotozoom);

void BM_blurLayer(benchmark::State& state) {
    for (auto _ : state) {
        blurLayer(refC, 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_blurLayer);

void BM_drawStarfield(benchmark::State& state) {
    // The background generator draws with the spans, which need the video
    // mode's row table, so it runs on a stand-in machine.
    platform::Machine machine;
    // Lasts until the function returns, so the machine is in place for setGraphicsMode and for the
    // drawing.
    platform::InstalledMachine installed(machine);
    setGraphicsMode();
    textLayer = refB;
    backLayer = refC;
    for (auto _ : state) {
        drawStarfield();
        benchmark::ClobberMemory();
    }
    // The globals and the layers' pictures are put back, since the library may call this function
    // again or run others after it.
    resetLayerState();
    fillLayers();
}
BENCHMARK(BM_drawStarfield)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must precede the run, as the benchmarks read these pictures without filling them.
    fillLayers();
    benchmark::Initialize(&argc, argv);
    // Each name maps to the one memcpy. If a filter leaves BM_memcpy out, printRatios finds no
    // base and prints only its heading.
    RatioReporter reporter([](const std::string&) { return std::string("BM_memcpy"); });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
