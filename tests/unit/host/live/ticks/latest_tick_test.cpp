// SPDX-License-Identifier: GPL-2.0-or-later
// The due time of each tick the audio callback runs: the callback's start
// plus the samples before the tick in its buffer, so ticks rendered in one
// bunch still fall due a tick apart.
#include "host/live/ticks/ticked_audio.h"
#include "host/sound/fm_chip.h"
#include "host/sound/tick_schedule.h"
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <vector>

using namespace host;

namespace {

using Clock = live::LatestTick::Clock;
using std::chrono::nanoseconds;

TEST(LatestTick, EachTickIsDueAtItsFirstSampleCountedFromTheCallbacksStart) {
    platform::Machine machine;
    platform::InstalledMachine installed(machine);
    sound::FmChip chip;
    live::Doorbell ticked;
    live::TickedAudio audio(machine, chip, ticked);
    EXPECT_EQ(audio.tickDue().latest(), Clock::time_point{});

    const uint32_t rate = sound::SAMPLE_RATE_HZ;
    // At the timer's power-up rate, 18.2 ticks a second.
    const uint64_t first = 2636;
    const uint64_t second = 5272;
    const auto at = [&](uint64_t sample) { return nanoseconds(sample * 1'000'000'000 / rate); };

    // One buffer that holds both ticks: the second is due a tick after the first.
    std::vector<int16_t> out(2 * (second + 10));
    std::vector<Clock::time_point> due;
    const auto before = Clock::now();
    audio.render(out.data(), static_cast<uint32_t>(first + 1));
    due.push_back(audio.tickDue().latest());
    const auto between = Clock::now();
    audio.render(out.data(), static_cast<uint32_t>(second - first + 9));
    const auto after = Clock::now();
    due.push_back(audio.tickDue().latest());

    EXPECT_EQ(ticked.rings(), 2u);
    EXPECT_GE(due[0], before + at(first));
    EXPECT_LE(due[0], between + at(first));
    // The second callback started at most `between`..`after`, one sample into the tick.
    EXPECT_GE(due[1], between + at(second - first - 1));
    EXPECT_LE(due[1], after + at(second - first - 1));
}

} // namespace
