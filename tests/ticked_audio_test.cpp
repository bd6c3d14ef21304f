// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/fm_chip.h"
#include "host/live/clock/clock_thread.h"
#include "host/live/clock/doorbell.h"
#include "host/live/clock/ticked_audio.h"
#include "host/tick_schedule.h"
#include "platform/machine.h"
#include "platform/pc.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Checks that timer ticks fall on exact samples while audio is rendered, that a doorbell counts
// them for waiting threads, and that a clock thread can tick a machine without audio. The main
// test makes the same second of sound twice: by hand, with register writes at computed samples,
// and through TickedAudio, with toneHandler on vector 8. Both take their values from pitchOf and
// keyOf, so a mismatch points at timing. The handler takes no arguments and counts in
// ticksHandled, which must be zeroed before each run.
constexpr uint32_t DIVISOR = 19886;

// Command 36h announces a low byte and then a high byte for channel 0, so the order matters:
// 19,886 is 4DAEh and goes out as AEh, 4Dh.
void programTimer(uint16_t divisor) {
    outPort(0x43, 0x36);
    outPort(0x40, uint8_t(divisor & 0xFF));
    outPort(0x40, uint8_t(divisor >> 8));
}

// A plain sine on channel 0, as loud as it goes.
void setUpVoice(platform::OplSink& chip) {
    const uint8_t setup[][2] = {{0x20, 0x01}, {0x23, 0x01}, {0x40, 0x3F},
                                {0x43, 0x00}, {0x60, 0xF0}, {0x63, 0xF0},
                                {0x80, 0x00}, {0x83, 0x00}, {0xC0, 0x01}};
    for (const auto& w : setup) {
        chip.oplWrite(w[0], w[1]);
    }
}

// Tick n gives channel 0 a pitch of its own and keys it on or off, so a
// write one sample early or late changes the sound.
uint8_t pitchOf(uint32_t tick) {
    // The cast wraps the sum at 256: tick 28 gives 64 + 196 = 260, written as 4.
    return uint8_t(0x40 + tick * 7);
}
uint8_t keyOf(uint32_t tick) {
    // Bit 5 is the key-on bit, so every third tick releases the note and the others hold it; the
    // remaining bits stay the same.
    return tick % 3 == 0 ? 0x11 : 0x31;
}

uint32_t ticksHandled = 0;

void toneHandler() {
    // Counted before the writes, so the first tick uses n = 1 like the reference loop.
    ++ticksHandled;
    outPort(0x388, 0xA0);
    outPort(0x389, pitchOf(ticksHandled));
    outPort(0x388, 0xB0);
    outPort(0x389, keyOf(ticksHandled));
    outPort(0x20, 0x20);
}

} // namespace

TEST(TickedAudio, EveryTicksWritesReachTheChipAtTheFirstSampleOfTheTick) {
    constexpr uint32_t FRAMES = 48000; // a second: 60 ticks
    // What the chip gives when each tick's writes go in exactly at
    // sample floor(n x 19,886 x 48,000 / 1,193,182).
    std::vector<int16_t> expected(2 * FRAMES);
    uint32_t expectedTicks = 0;
    {
        FmChip chip;
        setUpVoice(chip);
        uint32_t done = 0;
        for (uint32_t n = 1;; ++n) {
            // A tick lasts about 799.985 samples: tick 1 lands on 799, tick 60 on 47,999, the last
            // frame of the second, and tick 61 on 48,799, which ends the loop.
            const uint32_t at = uint32_t(TickSchedule::tickStartSample(n, DIVISOR, 48000));
            if (at >= FRAMES) {
                break;
            }
            // Render up to the tick first, so that the samples before it still sound with the old
            // registers. Each frame is two values, left and right, hence the offset of 2 * done.
            chip.render(expected.data() + 2 * done, at - done);
            done = at;
            chip.oplWrite(0xA0, pitchOf(n));
            chip.oplWrite(0xB0, keyOf(n));
            expectedTicks = n;
        }
        chip.render(expected.data() + 2 * done, FRAMES - done);
    }
    ASSERT_EQ(expectedTicks, 60u);

    // However the sound card slices the stream.
    for (uint32_t slice : {1u, 37u, 512u, 799u, 4000u}) {
        SCOPED_TRACE(slice);
        platform::Machine machine;
        platform::InstalledMachine installed(machine);
        programTimer(DIVISOR);
        machine.dos().setVector(8, &toneHandler);
        ticksHandled = 0;
        FmChip chip;
        setUpVoice(chip);
        machine.opl().setSink(&chip);
        Doorbell ticked;
        TickedAudio audio(machine, chip, ticked);

        std::vector<int16_t> got(2 * FRAMES);
        for (uint32_t done = 0; done < FRAMES;) {
            // The last slice may be short: 37 leaves 11 frames at the end.
            const uint32_t n = std::min(slice, FRAMES - done);
            audio.render(got.data() + 2 * done, n);
            done += n;
        }
        EXPECT_EQ(ticksHandled, expectedTicks);
        EXPECT_EQ(ticked.rings(), expectedTicks);
        EXPECT_EQ(audio.framesRendered(), FRAMES);
        EXPECT_TRUE(got == expected) << "the sound differs from writes at the tick's sample";
    }
}

TEST(TickedAudio, EachIntervalRunsAtTheDivisorInForceAtTheTickThatBeginsIt) {
    platform::Machine machine;
    platform::InstalledMachine installed(machine);
    TickSchedule schedule(48000);
    // The BIOS's 18.2 Hz until the show reprograms the timer.
    const uint32_t first = schedule.samplesToNextTick(65536);
    const uint32_t second = schedule.samplesToNextTick(65536);
    const uint32_t third = schedule.samplesToNextTick(DIVISOR);
    ASSERT_EQ(first, 2636u);
    ASSERT_TRUE(third == 799u || third == 800u) << third;
    FmChip chip;
    Doorbell ticked;
    TickedAudio audio(machine, chip, ticked);
    std::vector<int16_t> out(2 * 4000);
    auto renderExpecting = [&](uint32_t frames, uint32_t ticksBefore) {
        // Stopping one frame short pins the tick to an exact frame: no ring yet after frames - 1,
        // and one more ring after the last frame.
        audio.render(out.data(), frames - 1);
        EXPECT_EQ(ticked.rings(), ticksBefore) << frames;
        audio.render(out.data(), 1);
        EXPECT_EQ(ticked.rings(), ticksBefore + 1) << frames;
    };
    renderExpecting(first, 0);
    programTimer(DIVISOR);
    // The interval begun at that tick was already at 65,536; the next is not.
    renderExpecting(second, 1);
    renderExpecting(third, 2);
}

TEST(Doorbell, AWaitForARingThatCameAlreadyReturnsAtOnceAndATimeoutGivesTheSameCount) {
    Doorbell bell;
    const uint32_t seen = bell.rings();
    EXPECT_EQ(bell.waitPast(seen, 1ms), seen);
    bell.ring();
    const auto before = std::chrono::steady_clock::now();
    // The ring came before the wait, but the count has already passed seen, so it is not lost. The
    // 60 s timeout against the 30 s limit tells a ring from a timeout.
    EXPECT_EQ(bell.waitPast(seen, 60s), seen + 1);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
}

TEST(Doorbell, ARingFromAnotherThreadWakesTheWaiter) {
    Doorbell bell;
    // Read before the thread starts; a count taken after the ring would leave the wait nothing to
    // wake for.
    const uint32_t seen = bell.rings();
    std::thread ringer([&] {
        std::this_thread::sleep_for(20ms);
        bell.ring();
    });
    const auto before = std::chrono::steady_clock::now();
    const uint32_t now = bell.waitPast(seen, 60s);
    ringer.join();
    EXPECT_EQ(now, seen + 1);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s)
        << "woken by the timeout, not the ring";
}

TEST(ClockThread, TicksTheMachineAtTheProgrammedRateAndRingsForEachTick) {
    platform::Machine machine;
    platform::InstalledMachine installed(machine);
    programTimer(1193); // about 1,000 ticks a second
    Doorbell ticked;
    uint64_t ticks = 0;
    {
        // The inner scope ends the clock thread before the counters are compared for equality
        // below.
        ClockThread clock(machine, ticked);
        const auto until = std::chrono::steady_clock::now() + 30s;
        uint32_t seen = ticked.rings();
        while (machine.timerInterrupts() < 20 && std::chrono::steady_clock::now() < until) {
            seen = ticked.waitPast(seen, 1s);
        }
        // Read while the thread still runs, so more ticks may follow; the later ring count is
        // therefore only required to be at least this.
        ticks = machine.timerInterrupts();
    }
    EXPECT_GE(ticks, 20u);
    // Gone with the thread: no more ticks.
    const uint64_t after = machine.timerInterrupts();
    EXPECT_GE(ticked.rings(), ticks);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(machine.timerInterrupts(), after);
    EXPECT_EQ(machine.biosTimeOfDay(), after); // the BIOS routine ran for each
}
