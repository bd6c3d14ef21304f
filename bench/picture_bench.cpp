// SPDX-License-Identifier: GPL-2.0-or-later
// Times the processor's ways from display memory to a window's pixels, the
// sharp scaler and the CRT look, at the sizes a window has, each beside a
// memcpy of its own output in the same run.
#include "host/picture/crt_look.h"
#include "host/picture/dac_colours.h"
#include "host/picture/sharp_scaler.h"

#include "bench/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

using namespace host::picture;

namespace {

// A picture of every index and a palette of every level, from a fixed
// sequence: neither kernel's time depends on what is drawn.
struct Frame {
    std::vector<uint8_t> memory = std::vector<uint8_t>(65536);
    std::array<uint32_t, 256> colours{};
    Frame() {
        uint32_t state = 1;
        auto next = [&] {
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        };
        for (auto& m : memory) {
            m = uint8_t(next());
        }
        std::array<uint8_t, 768> dac{};
        for (auto& level : dac) {
            level = uint8_t(next() % 64);
        }
        colours = dacColours(dac);
    }
};

const Frame frame;

std::string size(const benchmark::State& state) {
    return std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));
}

std::vector<uint32_t> output(const benchmark::State& state) {
    return std::vector<uint32_t>(std::size_t(state.range(0) * state.range(1)));
}

void BM_memcpy(benchmark::State& state) {
    const std::vector<uint32_t> from(std::size_t(state.range(0) * state.range(1)), 0xFF123456u);
    std::vector<uint32_t> to = output(state);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    state.SetLabel(size(state));
}

void BM_SharpScaler(benchmark::State& state) {
    SharpScaler scaler;
    scaler.resize(int(state.range(0)), int(state.range(1)));
    std::vector<uint32_t> out = output(state);
    for (auto _ : state) {
        scaler.scale(frame.memory.data(), frame.colours, out.data(), int(state.range(0)));
        benchmark::ClobberMemory();
    }
    state.SetLabel(size(state));
}

void crtLook(benchmark::State& state, crt::Kernel kernel) {
    CrtLook look(kernel);
    look.resize(int(state.range(0)), int(state.range(1)));
    std::vector<uint32_t> out = output(state);
    for (auto _ : state) {
        look.render(frame.memory.data(), frame.colours, out.data(), int(state.range(0)));
        benchmark::ClobberMemory();
    }
    state.SetLabel(size(state));
}

void BM_CrtLook(benchmark::State& state) {
    crtLook(state, crt::fastestKernel());
}

void BM_CrtLook_avx2(benchmark::State& state) {
    if (!crt::runs(crt::Kernel::Avx2)) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    crtLook(state, crt::Kernel::Avx2);
}

void BM_CrtLook_portable(benchmark::State& state) {
    crtLook(state, crt::Kernel::Portable);
}

// A 4x window (1280x960), the largest whole-number-wide one (1920x1440, 6x),
// a 2x one (640x480), full screen at 1920x1080 (a 1440x1080 area) and
// --video's 1600x1200.
BENCHMARK(BM_memcpy)
    ->Args({1280, 960})
    ->Args({640, 480})
    ->Args({1920, 1440})
    ->Args({1440, 1080})
    ->Args({1600, 1200});
BENCHMARK(BM_SharpScaler)
    ->Args({1280, 960})
    ->Args({640, 480})
    ->Args({1920, 1440})
    ->Args({1440, 1080});
BENCHMARK(BM_CrtLook)->Args({1280, 960})->Args({1440, 1080})->Args({1600, 1200});
BENCHMARK(BM_CrtLook_avx2)->Args({1280, 960});
BENCHMARK(BM_CrtLook_portable)->Args({1280, 960});

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // "BM_CrtLook/1280/960" is measured against "BM_memcpy/1280/960".
    RatioReporter reporter([](const std::string& name) {
        const std::size_t slash = name.find('/');
        return slash == std::string::npos ? name : "BM_memcpy" + name.substr(slash);
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
