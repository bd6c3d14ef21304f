// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/web/sound_pump.h"

#include "host/sound/part_levels.h"
#include "host/sound/tick_schedule.h"
#include "platform/machine.h"
#include "show/show.h"

#include <gtest/gtest.h>

#include <algorithm>

using host::sound::BOTH_256THS;
using host::sound::SoundSource;
using host::sound::TickSchedule;
using host::web::SoundPump;

namespace {

// A sound that plays each sample's own number (left) and a fixed level
// (right), and notes how far it had rendered when each tick ran.
class CountingSound : public SoundSource {
  public:
    explicit CountingSound(int16_t level) : level_(level) {}
    void render(int16_t* out, uint32_t frames) override {
        for (uint32_t i = 0; i < frames; ++i) {
            out[2 * i] = static_cast<int16_t>(rendered % 30000);
            out[2 * i + 1] = level_;
            ++rendered;
        }
    }
    uint64_t rendered = 0;

  private:
    int16_t level_;
};

struct Chunk {
    std::vector<int16_t> samples;
    uint64_t first;
};

// The show's timer, installed on a fresh machine, counting where each tick ran.
struct Machine {
    Machine() : installed(machine) {
        // The divisor the show programs: a tick every 19,886 timer periods.
        machine.bus().write(0x43, 0x36);
        machine.bus().write(0x40, SHOW_TIMER_DIVISOR & 0xFF);
        machine.bus().write(0x40, SHOW_TIMER_DIVISOR >> 8);
    }
    platform::Machine machine;
    platform::InstalledMachine installed;
};

} // namespace

TEST(SoundPump, TicksRunWhereTheWholeNumberScheduleSaysAndTheSoundComesInOrder) {
    Machine pc;
    CountingSound fm(100);
    std::vector<Chunk> out;
    SoundPump pump(pc.machine, &fm, nullptr,
                   [&](const int16_t* s, uint32_t frames, uint64_t first) {
                       out.push_back({std::vector<int16_t>(s, s + 2 * frames), first});
                   });
    const uint64_t interruptsBefore = pc.machine.timerInterrupts();
    uint32_t ran = 0;
    for (uint64_t until = 0; until < 48000 + 700; until += 700) {
        const uint64_t upTo = std::min<uint64_t>(until, 48000);
        ran += pump.runUntil(upTo);
        EXPECT_LE(pump.latestTickSample(), upTo);
        EXPECT_GT(pump.nextTickSample(), upTo);
        // The sound reaches the tick just run, and no further.
        EXPECT_EQ(fm.rendered, pump.latestTickSample());
    }
    // A second of sound holds 60 of the show's ticks, each at the first
    // sample the schedule gives it.
    EXPECT_EQ(ran, 60u);
    EXPECT_EQ(pc.machine.timerInterrupts() - interruptsBefore, 60u);
    EXPECT_EQ(pump.latestTickSample(), TickSchedule::sampleAt(60 * SHOW_TIMER_DIVISOR, 48000));
    uint64_t next = 0;
    for (const Chunk& c : out) {
        EXPECT_EQ(c.first, next);
        for (std::size_t i = 0; i < c.samples.size() / 2; ++i) {
            ASSERT_EQ(c.samples[2 * i], static_cast<int16_t>((c.first + i) % 30000));
        }
        next += c.samples.size() / 2;
    }
    EXPECT_EQ(next, pump.latestTickSample());
}

TEST(SoundPump, BothPartsAreMixedAsTheLiveHostMixesThem) {
    const struct {
        bool fm, synth;
        int16_t right; // the fixed levels: FM 1000, synthesizer 3000
    } cases[] = {
        {true, false, 1000},
        {false, true, 3000},
        {true, true, static_cast<int16_t>((1000 + 3000) * BOTH_256THS / 256)},
        {false, false, 0},
    };
    for (const auto& c : cases) {
        Machine pc;
        CountingSound fm(1000);
        CountingSound synth(3000);
        std::vector<int16_t> right;
        SoundPump pump(pc.machine, c.fm ? &fm : nullptr, c.synth ? &synth : nullptr,
                       [&](const int16_t* s, uint32_t frames, uint64_t) {
                           for (uint32_t i = 0; i < frames; ++i) {
                               right.push_back(s[2 * i + 1]);
                           }
                       });
        pump.runUntil(4800);
        ASSERT_FALSE(right.empty());
        EXPECT_TRUE(
            std::all_of(right.begin(), right.end(), [&](int16_t v) { return v == c.right; }))
            << c.fm << c.synth;
    }
}
