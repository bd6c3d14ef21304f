// SPDX-License-Identifier: GPL-2.0-or-later
// Heap allocations where the show must make none: while the scenes run, in
// the live host's audio callback (rendering and the timer interrupts it
// runs), and per frame and tick in the capture host. Its own executable,
// since it replaces the allocator's entry points.
#include "host/capture/capture_host.h"
#include "host/live/guarded_sinks.h"
#include "host/live/ticks/doorbell.h"
#include "host/live/ticks/ticked_audio.h"
#include "host/sound/fm_chip.h"
#include "host/sound/midi/midi_cutter.h"
#include "host/sound/midi/midi_tee.h"
#include "host/sound/midi/note_offs_on_reset.h"
#include "host/sound/midi_synth.h"
#include "platform/machine.h"
#include "show/show.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

using namespace host;

namespace {

using namespace std::chrono_literals;

constexpr uint32_t SHOW_FRAMES = SHOW_FRAMES_WITHOUT_KEYS;
constexpr uint32_t SHOW_TICKS = 2 * SHOW_FRAMES;

std::vector<uint8_t> showFont() {
    std::ifstream in(std::string(SOURCE_DIR) + "/data/8x8.fnt", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The live host's wait, without the window: sleep until the audio side has
// rung for a tick.
class DoorbellTicks : public platform::TickSource {
  public:
    explicit DoorbellTicks(live::Doorbell& ticked) : ticked_(ticked) {}
    void idleUntilTick() override {
        seen_ = ticked_.waitPast(seen_, 100ms);
        seenShared_.store(seen_, std::memory_order_release);
    }
    uint32_t seen() const { return seenShared_.load(std::memory_order_acquire); }

  private:
    live::Doorbell& ticked_;
    uint32_t seen_ = 0;
    std::atomic<uint32_t> seenShared_{0};
};

} // namespace

TEST(Allocations, NoneOnTheShowsThreadFromItsFirstFrameToItsLast) {
    TestPc pc;
    pc.machine.files().provide("8x8.fnt", showFont());
    pc.ticks.setTickLimit(20000);
    // Taken as each frame's wait begins; room made before the show starts.
    std::vector<uint64_t> counts;
    counts.reserve(SHOW_FRAMES + 16);
    pc.ticks.setFrameObserver([&](uint32_t) {
        if (counts.size() < counts.capacity()) {
            counts.push_back(alloc_count::thisThread());
        }
    });
    ASSERT_EQ(showMain(), EXIT_SHOW_DONE);
    ASSERT_EQ(counts.size(), SHOW_FRAMES);
    for (std::size_t f = 1; f < counts.size(); ++f) {
        ASSERT_EQ(counts[f], counts[f - 1]) << "frame " << f - 1 << " allocated";
    }
}

TEST(Allocations, NoneInTheLiveAudioCallbackThroughAWholeShow) {
    // The FM chip alone, then with the built-in synthesizer fed the MIDI
    // part in the callback as the live host wires it.
    for (bool withSynth : {false, true}) {
        SCOPED_TRACE(withSynth ? "--sound both" : "--sound fm");
        platform::Machine machine;
        platform::InstalledMachine installed(machine);
        machine.files().provide("8x8.fnt", showFont());
        sound::FmChip fm;
        live::GuardedOplSink fmSink(machine.interruptFlag(), fm);
        machine.opl().setSink(&fmSink);
        std::unique_ptr<sound::MidiSynth> synth;
        if (withSynth) {
            std::string reason;
            synth = sound::MidiSynth::open(sound::DEFAULT_SOUNDFONT, sound::SAMPLE_RATE_HZ, reason);
            ASSERT_TRUE(synth) << reason;
        }
        sound::MidiTee tee(nullptr, synth.get());
        sound::NoteOffsOnReset mend(tee);
        sound::MidiCutter cutter(mend);
        live::GuardedMidiSink midiSink(machine.interruptFlag(), cutter);
        machine.mpu().setSink(&midiSink);
        live::Doorbell ticked;
        live::TickedAudio audio(machine, &fm, synth.get(), ticked);
        DoorbellTicks ticks(ticked);
        machine.setTickSource(&ticks);

        std::atomic<bool> showDone{false};
        uint64_t callbacks = 0;
        uint64_t callbackAllocations = 0;
        // In the sound card's place: callback after callback of 512 frames, a
        // few ticks ahead of the show at most, as its buffers would keep it.
        std::thread card([&] {
            std::vector<int16_t> buffer(2 * 512);
            const uint64_t before = alloc_count::thisThread();
            while (!showDone.load()) {
                if (ticked.rings() - ticks.seen() > 4) {
                    std::this_thread::yield();
                    continue;
                }
                audio.render(buffer.data(), 512);
                ++callbacks;
            }
            callbackAllocations = alloc_count::thisThread() - before;
        });
        resetShow();
        const int code = showMain();
        showDone.store(true);
        card.join();
        machine.setTickSource(nullptr);
        machine.opl().setSink(nullptr);
        machine.mpu().setSink(nullptr);

        EXPECT_EQ(code, EXIT_SHOW_DONE);
        EXPECT_GE(machine.timerInterrupts(), SHOW_TICKS);
        EXPECT_GT(callbacks, 0u);
        EXPECT_EQ(callbackAllocations, 0u) << "in " << callbacks << " callbacks";
    }
}

// Every thread counts here (the show's, the frame writer's, the FM
// emulator's, the synthesizer's): a capture 2,500 frames longer allocates
// not once more, with the FM chip alone or both sounds.
TEST(Allocations, ACaptureAllocatesNothingPerFrameOrTick) {
    TempDir dir;
    dir.write("8x8.fnt", showFont());
    std::filesystem::create_directories(dir.path() / "out");
    for (app::Sound sound : {app::Sound::Fm, app::Sound::Both}) {
        SCOPED_TRACE(sound == app::Sound::Fm ? "--sound fm" : "--sound both");
        auto countCapture = [&](uint32_t escFrame) {
            app::Options options;
            options.captureDir = (dir.path() / "out").string();
            options.keys = {{escFrame, 0x01}};
            options.sound = sound;
            // Loading the SoundFont is done before the count: what its
            // libraries allocate for it varies from load to load.
            std::string error;
            auto chain = sound::SoundChain::open(options, 48000, error);
            EXPECT_TRUE(chain) << error;
            const uint64_t before = alloc_count::everyThread();
            EXPECT_EQ(capture::runCapture(options, std::move(chain), showMain), EXIT_SHOW_DONE);
            return alloc_count::everyThread() - before;
        };
        countCapture(100); // what a process sets up once is paid here
        const uint64_t shortRun = countCapture(500);
        const uint64_t longRun = countCapture(3000);
        EXPECT_EQ(std::filesystem::file_size(dir.path() / "out" / "frames.raw"), 3001u * 64000);
        EXPECT_EQ(longRun, shortRun) << "allocations for 2,500 more frames";
    }
}
