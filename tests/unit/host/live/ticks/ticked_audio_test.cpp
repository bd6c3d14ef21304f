// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/ticks/clock_thread.h"
#include "host/live/ticks/doorbell.h"
#include "host/live/ticks/ticked_audio.h"
#include "host/sound/fm_chip.h"
#include "host/sound/midi/midi_cutter.h"
#include "host/sound/part_levels.h"
#include "platform/machine.h"
#include "platform/pc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

using namespace host;

namespace {

using namespace std::chrono_literals;

constexpr uint32_t DIVISOR = 19886;

// The first sample of tick n at 48 kHz, worked out by hand: a tick is
// 19,886 x 48,000 / 1,193,182 = 799.985 samples, so tick n begins at
// floor(799.985 n) = 800 n - 1 for n from 1 to 67 (tick 1 at 799, tick 60
// at 47,999).
constexpr uint32_t firstSampleOfTick(uint32_t n) {
    return 800 * n - 1;
}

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
    return uint8_t(0x40 + tick * 7);
}
uint8_t keyOf(uint32_t tick) {
    return tick % 3 == 0 ? 0x11 : 0x31;
}

uint32_t ticksHandled = 0;

void toneHandler() {
    ++ticksHandled;
    outPort(0x388, 0xA0);
    outPort(0x389, pitchOf(ticksHandled));
    outPort(0x388, 0xB0);
    outPort(0x389, keyOf(ticksHandled));
    outPort(0x20, 0x20);
}

// A machine whose timer, at the show's rate, runs toneHandler, its writes
// going to an FM chip with the voice set up, which the ticked audio renders.
struct TonePc {
    TonePc() {
        programTimer(DIVISOR);
        machine.dos().setVector(8, &toneHandler);
        ticksHandled = 0;
        setUpVoice(chip);
        machine.opl().setSink(&chip);
        // Once the timer is programmed: the first interval takes its divisor.
        audio.emplace(machine, chip, ticked);
    }

    platform::Machine machine;
    platform::InstalledMachine installed{machine};
    sound::FmChip chip;
    live::Doorbell ticked;
    std::optional<live::TickedAudio> audio;
};

} // namespace

TEST(TickedAudio, EveryTicksWritesReachTheChipAtTheFirstSampleOfTheTick) {
    constexpr uint32_t FRAMES = 48000; // a second: 60 ticks
    // What the chip gives when each tick's writes go in exactly at the
    // tick's first sample.
    std::vector<int16_t> expected(2 * FRAMES);
    uint32_t expectedTicks = 0;
    {
        sound::FmChip chip;
        setUpVoice(chip);
        uint32_t done = 0;
        for (uint32_t n = 1;; ++n) {
            const uint32_t at = firstSampleOfTick(n);
            if (at >= FRAMES) {
                break;
            }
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
        TonePc pc;
        live::TickedAudio& audio = *pc.audio;
        live::Doorbell& ticked = pc.ticked;

        std::vector<int16_t> got(2 * FRAMES);
        for (uint32_t done = 0; done < FRAMES;) {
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

TEST(TickedAudio, APauseIsSilentRunsNoTickAndResumesAtTheSampleItStoppedAt) {
    constexpr uint32_t FRAMES = 24000;
    constexpr uint32_t PAUSE_AT = 9001; // mid-tick, mid-note
    constexpr uint32_t PAUSED = 5000;
    auto play = [](bool pause, std::vector<int16_t>& out, uint32_t& ticksInPause) {
        TonePc pc;
        live::TickedAudio& audio = *pc.audio;
        out.assign(2 * (FRAMES + (pause ? PAUSED : 0)), 0);
        int16_t* at = out.data();
        audio.render(at, PAUSE_AT);
        at += 2 * PAUSE_AT;
        if (pause) {
            audio.setPaused(true);
            const uint32_t before = ticksHandled;
            for (uint32_t done = 0; done < PAUSED; done += 500) {
                audio.render(at, 500);
                at += 2 * 500;
            }
            ticksInPause = ticksHandled - before;
            audio.setPaused(false);
        }
        audio.render(at, FRAMES - PAUSE_AT);
        return ticksHandled;
    };
    std::vector<int16_t> straight, paused;
    uint32_t ticksInPause = 99;
    uint32_t none = 0;
    const uint32_t ticks = play(false, straight, none);
    EXPECT_EQ(play(true, paused, ticksInPause), ticks);
    EXPECT_EQ(ticksInPause, 0u);
    const auto pauseBegins = paused.begin() + 2 * PAUSE_AT;
    const auto pauseEnds = pauseBegins + 2 * PAUSED;
    EXPECT_TRUE(std::all_of(pauseBegins, pauseEnds, [](int16_t s) { return s == 0; }));
    EXPECT_TRUE(std::any_of(straight.begin() + 2 * PAUSE_AT, straight.begin() + 2 * PAUSE_AT + 200,
                            [](int16_t s) { return s != 0; }))
        << "the note should be sounding where the pause begins";
    // Cut the pause out and it is the same sound, sample for sample.
    std::vector<int16_t> spliced(paused.begin(), pauseBegins);
    spliced.insert(spliced.end(), pauseEnds, paused.end());
    EXPECT_TRUE(spliced == straight);
}

TEST(TickedAudio, MutedIsSilentWhileTheTicksAndTheMusicGoOn) {
    constexpr uint32_t FRAMES = 24000;
    constexpr uint32_t MUTE_AT = 9001; // mid-tick, mid-note
    constexpr uint32_t MUTED = 5000;
    auto play = [](bool mute, std::vector<int16_t>& out) {
        TonePc pc;
        live::TickedAudio& audio = *pc.audio;
        out.assign(2 * FRAMES, 0);
        int16_t* at = out.data();
        audio.render(at, MUTE_AT);
        at += 2 * MUTE_AT;
        audio.setMuted(mute);
        for (uint32_t done = 0; done < MUTED; done += 500) {
            audio.render(at, 500);
            at += 2 * 500;
        }
        audio.setMuted(false);
        audio.render(at, FRAMES - MUTE_AT - MUTED);
        return ticksHandled;
    };
    std::vector<int16_t> straight, muted;
    const uint32_t ticks = play(false, straight);
    EXPECT_EQ(play(true, muted), ticks) << "the ticks go on while muted";
    const std::size_t from = 2 * MUTE_AT;
    const std::size_t to = from + 2 * MUTED;
    EXPECT_TRUE(
        std::all_of(muted.begin() + from, muted.begin() + to, [](int16_t s) { return s == 0; }));
    EXPECT_TRUE(std::any_of(straight.begin() + from, straight.begin() + to, [](int16_t s) {
        return s != 0;
    })) << "the note should be sounding while muted";
    EXPECT_TRUE(std::any_of(straight.begin() + to, straight.end(), [](int16_t s) {
        return s != 0;
    })) << "the music should be heard after the mute";
    // Before and after, the same sound at the same samples: the music went on.
    EXPECT_TRUE(std::equal(muted.begin(), muted.begin() + from, straight.begin()));
    EXPECT_TRUE(std::equal(muted.begin() + to, muted.end(), straight.begin() + to));
}

TEST(TickedAudio, EachIntervalRunsAtTheDivisorInForceAtTheTickThatBeginsIt) {
    platform::Machine machine;
    platform::InstalledMachine installed(machine);
    // The BIOS's 18.2 Hz until the show reprograms the timer: ticks at
    // 65,536 periods of the timer's clock, 2,636 or 2,637 samples, then at
    // the show's divisor, 799 or 800.
    const uint32_t first = 2636;
    const uint32_t second = 2636;
    const uint32_t third = 800;
    sound::FmChip chip;
    live::Doorbell ticked;
    live::TickedAudio audio(machine, chip, ticked);
    std::vector<int16_t> out(2 * 4000);
    auto renderExpecting = [&](uint32_t frames, uint32_t ticksBefore) {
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

TEST(ClockThread, TicksTheMachineAtTheProgrammedRateAndRingsForEachTick) {
    platform::Machine machine;
    platform::InstalledMachine installed(machine);
    programTimer(1193); // about 1,000 ticks a second
    live::Doorbell ticked;
    uint64_t ticks = 0;
    {
        live::ClockThread clock(machine, ticked);
        const auto until = std::chrono::steady_clock::now() + 30s;
        uint32_t seen = ticked.rings();
        while (machine.timerInterrupts() < 20 && std::chrono::steady_clock::now() < until) {
            seen = ticked.waitPast(seen, 1s);
        }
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

namespace {

// A synthesizer stand-in: gives a steady level, notes when each MIDI byte
// came by the frames it had rendered, and costs fake time to render.
class FakeSynth : public sound::SoundSource, public sound::MessageSink {
  public:
    void render(int16_t* out, uint32_t frames) override {
        std::fill(out, out + 2 * frames, LEVEL);
        rendered += frames;
        fakeNs += nsPerFrame * frames;
    }
    void midiMessage(sound::MidiMessage message) override {
        for (const uint8_t byte : message) {
            bytes.push_back({byte, rendered});
        }
    }

    static constexpr int16_t LEVEL = 1000;
    static inline uint64_t fakeNs = 0;
    static uint64_t now() { return fakeNs; }
    uint64_t nsPerFrame = 0;
    uint64_t rendered = 0;
    std::vector<std::pair<uint8_t, uint64_t>> bytes;
};

uint32_t midiTicks = 0;

// Each tick sends a note-on, as the music does, through the MPU-401.
void midiHandler() {
    ++midiTicks;
    for (uint8_t b : {uint8_t(0x90), uint8_t(midiTicks & 0x7F), uint8_t(0x7F)}) {
        outPort(0x330, b);
    }
    outPort(0x20, 0x20);
}

} // namespace

TEST(TickedAudio, EachTicksMidiReachesTheSynthesizerBeforeTheTicksFirstSampleAndBothAreMixed) {
    constexpr uint32_t FRAMES = 48000;
    std::vector<int16_t> fmAlone(2 * FRAMES);
    {
        TonePc pc;
        live::TickedAudio& audio = *pc.audio;
        audio.render(fmAlone.data(), FRAMES);
    }
    for (bool withFm : {false, true}) {
        SCOPED_TRACE(withFm);
        platform::Machine machine;
        platform::InstalledMachine installed(machine);
        programTimer(DIVISOR);
        outPort(0x331, 0x3F); // UART mode
        inPort(0x330);
        machine.dos().setVector(8, withFm ? &toneHandler : &midiHandler);
        ticksHandled = 0;
        midiTicks = 0;
        sound::FmChip chip;
        setUpVoice(chip);
        FakeSynth synth;
        sound::MidiCutter cutter(synth);
        machine.mpu().setSink(&cutter);
        if (withFm) {
            machine.opl().setSink(&chip);
        }
        live::Doorbell ticked;
        live::TickedAudio audio(machine, withFm ? &chip : nullptr, &synth, ticked);
        // The budget's clock stands still: however busy the machine, the
        // synthesizer is never left out here.
        audio.setClock(&FakeSynth::now);
        std::vector<int16_t> got(2 * FRAMES);
        for (uint32_t done = 0; done < FRAMES; done += 480) {
            audio.render(got.data() + 2 * done, 480);
        }
        EXPECT_EQ(ticked.rings(), 60u);
        EXPECT_EQ(audio.synthSkippedFrames(), 0u);
        if (!withFm) {
            ASSERT_EQ(synth.bytes.size(), 3u * 60);
            for (std::size_t i = 0; i < synth.bytes.size(); ++i) {
                const uint32_t tick = uint32_t(i / 3 + 1);
                EXPECT_EQ(synth.bytes[i].second, firstSampleOfTick(tick)) << "byte " << i;
            }
            EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](int16_t s) {
                return s == FakeSynth::LEVEL;
            })) << "the MIDI part alone, at its own level";
        } else {
            for (std::size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i], (fmAlone[i] + FakeSynth::LEVEL) * sound::BOTH_256THS / 256)
                    << "sample " << i;
            }
        }
    }
}

TEST(TickedAudio, ASynthesizerOverItsBudgetSitsOutTheRestOfTheCallbackAndTheTicksGoOn) {
    platform::Machine machine;
    platform::InstalledMachine installed(machine);
    programTimer(DIVISOR);
    machine.dos().setVector(8, &toneHandler);
    ticksHandled = 0;
    sound::FmChip chip;
    setUpVoice(chip);
    machine.opl().setSink(&chip);
    FakeSynth synth;
    // A callback of 512 frames is 10.67 ms of sound, so 2.13 ms for the
    // synthesizer; it takes 1 ms a step of 64 frames, so it renders 137
    // frames' worth and at most one step more (steps end at ticks too).
    synth.nsPerFrame = 1'000'000 / live::TickedAudio::SYNTH_STEP_FRAMES;
    live::Doorbell ticked;
    live::TickedAudio audio(machine, &chip, &synth, ticked);
    audio.setClock(&FakeSynth::now);
    // The FM chip alone over the same callbacks, for the levels.
    std::vector<int16_t> fmAlone(2 * 512 * 100);
    {
        TonePc alone;
        for (int callback = 0; callback < 100; ++callback) {
            alone.audio->render(fmAlone.data() + 2 * 512 * callback, 512);
        }
    }
    platform::InstalledMachine reinstalled(machine);
    ticksHandled = 0;
    std::vector<int16_t> out(2 * 512);
    uint64_t rendered = 0;
    for (int callback = 1; callback <= 100; ++callback) {
        audio.render(out.data(), 512);
        const uint64_t now = synth.rendered - rendered;
        rendered = synth.rendered;
        ASSERT_GE(now, 137u);
        ASSERT_LE(now, 137u + live::TickedAudio::SYNTH_STEP_FRAMES);
        ASSERT_EQ(audio.synthSkippedFrames() + synth.rendered, callback * 512u);
        // Both parts at -3 dB while the synthesizer plays, and the FM chip
        // still at -3 dB while it sits out: the level does not pump.
        const int16_t* fm = fmAlone.data() + 2 * 512 * (callback - 1);
        for (std::size_t i = 0; i < 2 * 512; ++i) {
            const int32_t level = i < 2 * now ? fm[i] + FakeSynth::LEVEL : fm[i];
            ASSERT_EQ(out[i], std::clamp<int32_t>(level * 181 / 256, -32768, 32767))
                << "callback " << callback << ", value " << i
                << (i < 2 * now ? " (both)" : " (sitting out)");
        }
    }
    // The ticks and the chip kept the time of all 51,200 frames.
    EXPECT_EQ(ticked.rings(), 64u);
    EXPECT_EQ(ticksHandled, 64u);
    EXPECT_EQ(audio.framesRendered(), 51200u);
    EXPECT_NEAR(audio.synthSeconds(), synth.rendered * synth.nsPerFrame * 1e-9, 1e-9);
}

TEST(ClockThread, APauseFiresNoTickAndTheTicksGoOnAfterIt) {
    platform::Machine machine;
    platform::InstalledMachine installed(machine);
    programTimer(1193); // about 1,000 ticks a second
    live::Doorbell ticked;
    live::ClockThread clock(machine, ticked);
    auto waitForTicks = [&](uint64_t count) {
        const auto until = std::chrono::steady_clock::now() + 30s;
        uint32_t seen = ticked.rings();
        while (machine.timerInterrupts() < count && std::chrono::steady_clock::now() < until) {
            seen = ticked.waitPast(seen, 1s);
        }
        return machine.timerInterrupts() >= count;
    };
    ASSERT_TRUE(waitForTicks(5));
    clock.setPaused(true);
    std::this_thread::sleep_for(20ms); // a tick under way when pausing may still land
    const uint64_t held = machine.timerInterrupts();
    std::this_thread::sleep_for(100ms); // a hundred ticks' time
    EXPECT_EQ(machine.timerInterrupts(), held);
    clock.setPaused(false);
    EXPECT_TRUE(waitForTicks(held + 5));
}
