// SPDX-License-Identifier: GPL-2.0-or-later
// Times each frame's drawing over whole shows in virtual time and reports,
// per scene, the median and the 99th percentile of a frame's cost.
//
// A frame's drawing is the time from the end of the previous frame's last
// tick to the moment its own frame wait begins: everything the show does for
// the frame except waiting, and except the timer interrupt (the tune) that
// runs during the wait. The show runs RUNS times (--benchmark_min_time does
// not apply) and each frame keeps its fastest time, so a frame is not
// charged for a moment the machine spent elsewhere. The frames in which a
// scene generates its starfield count as that scene's first frame; frame 0
// also carries the start-up (font, layers, the first starfield).
#include "platform/machine.h"
#include "platform/virtual_ticks.h"
#include "show/show.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int RUNS = 5;

struct Scene {
    const char* name;
    uint32_t frames;
};

// The show's scenes in order, with their frame counts when no key is pressed.
constexpr Scene SCENES[] = {{"opening", 471},         {"warp scroller 1", 376},
                            {"warp scroller 2", 376}, {"warp scroller 3", 376},
                            {"letter drop", 528},     {"greetings", 1260}};
constexpr uint32_t SHOW_FRAMES = SHOW_FRAMES_WITHOUT_KEYS;

std::vector<uint8_t> showFont() {
    std::ifstream in(std::string(SOURCE_DIR) + "/data/8x8.fnt", std::ios::binary);
    if (!in) {
        throw std::runtime_error("no data/8x8.fnt");
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Virtual time that also notes when each wait for a tick returns.
class TimedTicks : public platform::TickSource {
  public:
    explicit TimedTicks(platform::Machine& machine) : machine_(machine), ticks_(machine) {
        machine_.setTickSource(this);
        ticks_.setFrameObserver([this](uint32_t frame) {
            const auto now = Clock::now();
            if (frame < nanoseconds_.size()) {
                nanoseconds_[frame] =
                    std::chrono::duration<double, std::nano>(now - drawn_).count();
            }
        });
        ticks_.setTickLimit(20000);
        nanoseconds_.assign(SHOW_FRAMES, 0);
    }
    ~TimedTicks() override { machine_.setTickSource(nullptr); }

    void start() { drawn_ = Clock::now(); }
    void idleUntilTick() override {
        ticks_.idleUntilTick();
        drawn_ = Clock::now();
    }
    uint32_t frames() const { return ticks_.frames(); }
    const std::vector<double>& nanoseconds() const { return nanoseconds_; }

  private:
    platform::Machine& machine_;
    platform::VirtualTicks ticks_;
    Clock::time_point drawn_;
    std::vector<double> nanoseconds_;
};

// Fastest drawing time of each frame over the runs so far.
std::vector<double> bestNs;

void BM_wholeShowFrames(benchmark::State& state) {
    const std::vector<uint8_t> font = showFont();
    bestNs.assign(SHOW_FRAMES, 1e300);
    for (auto _ : state) {
        platform::Machine machine;
        platform::InstalledMachine installed(machine);
        machine.files().provide(FONT_FILE_NAME, font);
        TimedTicks ticks(machine);
        resetShow();
        ticks.start();
        if (showMain() != EXIT_SHOW_DONE || ticks.frames() != SHOW_FRAMES) {
            state.SkipWithError("the show did not run all its frames");
            return;
        }
        for (uint32_t f = 0; f < SHOW_FRAMES; ++f) {
            bestNs[f] = std::min(bestNs[f], ticks.nanoseconds()[f]);
        }
    }
}
BENCHMARK(BM_wholeShowFrames)->Iterations(RUNS)->Unit(benchmark::kMillisecond);

// Nearest rank: the smallest value with at least p of the values at or below it.
double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    std::size_t rank = static_cast<std::size_t>(p * static_cast<double>(values.size()) + 0.999999);
    rank = std::clamp<std::size_t>(rank, 1, values.size());
    return values[rank - 1];
}

void printScenes() {
    std::printf("\n%-18s %7s %10s %10s %10s %14s\n", "scene", "frames", "median us", "p99 us",
                "max us", "first frame us");
    uint32_t first = 0;
    for (const Scene& scene : SCENES) {
        const std::vector<double> frames(bestNs.begin() + first,
                                         bestNs.begin() + first + scene.frames);
        std::printf("%-18s %7u %10.1f %10.1f %10.1f %14.1f\n", scene.name, scene.frames,
                    percentile(frames, 0.5) / 1e3, percentile(frames, 0.99) / 1e3,
                    *std::max_element(frames.begin(), frames.end()) / 1e3, frames.front() / 1e3);
        first += scene.frames;
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::RunSpecifiedBenchmarks() > 0 && !bestNs.empty() && bestNs[0] < 1e300) {
        printScenes();
    }
    benchmark::Shutdown();
    return 0;
}
