// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/web/fast_run.h"

#include "host/capture/frame_record.h"
#include "host/fm_chip.h"
#include "host/note_offs_on_reset.h"
#include "host/sha256.h"
#include "host/tick_schedule.h"
#include "platform/virtual_ticks.h"
#include "show/show.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace host::web {

namespace {

constexpr uint32_t RATE_HZ = FmChip::SAMPLE_RATE_HZ;

// Where tick n begins in the capture's audio: its clock runs at the show's
// divisor throughout.
uint64_t tickSample(uint64_t tick) {
    return TickSchedule::tickStartSample(tick, SHOW_TIMER_DIVISOR, RATE_HZ);
}

// A sound rendered up to a sample at a time, its samples digested as the
// WAV file's data would hold them (16-bit little-endian, as this machine is).
class DigestedSound {
  public:
    explicit DigestedSound(SoundSource& sound) : sound_(sound) {}

    void renderTo(uint64_t sample) {
        while (done_ < sample) {
            const auto n = static_cast<uint32_t>(std::min<uint64_t>(sample - done_, BLOCK_FRAMES));
            sound_.render(block_.data(), n);
            sha_.update(block_.data(), sizeof(int16_t) * 2 * n);
            done_ += n;
        }
    }
    std::string hex() { return Sha256::hex(sha_.finish()); }

  private:
    static constexpr uint32_t BLOCK_FRAMES = 1024;
    SoundSource& sound_;
    Sha256 sha_;
    uint64_t done_ = 0;
    std::array<int16_t, 2 * BLOCK_FRAMES> block_{};
};

} // namespace

FastResult runFast(const PageSettings& settings, const std::string& dataDir, MidiSynth* synth,
                   const ShowEntry& show, const FrameWatch& watch) {
    Options options;
    options.dataDir = dataDir;
    ShowMachine pc(options, true);
    platform::Machine& machine = pc.machine();
    platform::VirtualTicks ticks(machine);

    FmChip fm(RATE_HZ);
    DigestedSound audio(fm);
    std::optional<DigestedSound> midi;
    // A System Reset's hanging notes ended first, as the capture's
    // synthesizer hears them.
    std::optional<NoteOffsOnReset> midiMend;
    if (synth != nullptr) {
        midi.emplace(*synth);
        midiMend.emplace(*synth);
        machine.mpu().setSink(&*midiMend);
    }
    machine.opl().setSink(&fm);

    std::vector<ScriptedKey> keys = settings.keys;
    std::stable_sort(keys.begin(), keys.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
    std::size_t nextKey = 0;
    Sha256 frames;
    Sha256 palettes;

    ticks.setTickObserver([&](uint64_t n) {
        audio.renderTo(tickSample(n));
        if (midi) {
            midi->renderTo(tickSample(n));
        }
    });
    ticks.setFrameObserver([&](uint32_t frame) {
        frames.update(machine.vga().memory(), FRAME_BYTES);
        palettes.update(machine.vga().dac().data(), PALETTE_BYTES);
        for (; nextKey < keys.size() && keys[nextKey].frame <= frame; ++nextKey) {
            if (keys[nextKey].frame == frame) {
                machine.keyboard().keyEvent(keys[nextKey].code);
            }
        }
        if (watch) {
            watch(frame, machine);
        }
    });

    resetShow();
    FastResult result;
    result.exitCode = show();
    machine.opl().setSink(nullptr);
    machine.mpu().setSink(nullptr);
    result.ticks = ticks.ticks();
    result.frames = ticks.frames();
    // Through the end of the last tick's period, as the capture's audio.
    audio.renderTo(tickSample(result.ticks + 1));
    result.audio_sha256 = audio.hex();
    if (midi) {
        midi->renderTo(tickSample(result.ticks + 1));
        result.midi_sha256 = midi->hex();
    }
    result.frames_sha256 = Sha256::hex(frames.finish());
    result.palettes_sha256 = Sha256::hex(palettes.finish());
    return result;
}

} // namespace host::web
