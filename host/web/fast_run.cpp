// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/web/fast_run.h"

#include "host/files/sha256.h"
#include "host/picture/frame_record.h"
#include "host/sound/tick_schedule.h"
#include "platform/virtual_ticks.h"
#include "show/show.h"

#include <algorithm>
#include <array>
#include <optional>

namespace host::web {

namespace {

// A sound rendered up to a sample at a time, its samples digested as the
// WAV file's data would hold them (16-bit little-endian, as this machine is).
class DigestedSound {
  public:
    explicit DigestedSound(sound::SoundSource& sound) : sound_(sound) {}

    void renderTo(uint64_t sample) {
        while (done_ < sample) {
            const auto n = static_cast<uint32_t>(std::min<uint64_t>(sample - done_, BLOCK_FRAMES));
            sound_.render(block_.data(), n);
            sha_.update(block_.data(), sizeof(int16_t) * 2 * n);
            done_ += n;
        }
    }
    std::string hex() { return files::Sha256::hex(sha_.finish()); }

  private:
    static constexpr uint32_t BLOCK_FRAMES = 1024;
    sound::SoundSource& sound_;
    files::Sha256 sha_;
    uint64_t done_ = 0;
    std::array<int16_t, 2 * BLOCK_FRAMES> block_{};
};

} // namespace

FastResult runFast(const PageSettings& settings, const std::string& dataDir,
                   sound::SoundChain& chain, const app::ShowEntry& show, const FrameWatch& watch) {
    app::Options options;
    options.dataDir = dataDir;
    app::StandInPc pc(options, true);
    platform::Machine& machine = pc.machine();
    platform::VirtualTicks ticks(machine);
    machine.opl().setSink(&chain.oplInput());
    machine.mpu().setSink(&chain.midiInput());

    // The sources take their input straight and are rendered up to each
    // tick's first sample before it runs, as the capture's sound threads
    // render them.
    std::optional<DigestedSound> audio;
    std::optional<DigestedSound> midi;
    if (chain.fm() != nullptr) {
        audio.emplace(*chain.fm());
    }
    if (chain.synth() != nullptr) {
        midi.emplace(*chain.synth());
    }
    auto renderTo = [&](uint64_t sample) {
        for (auto* sound : {&audio, &midi}) {
            if (*sound) {
                (*sound)->renderTo(sample);
            }
        }
    };
    sound::TickSchedule schedule;
    app::KeyScript keys(settings.keys);
    files::Sha256 frames;
    files::Sha256 palettes;

    ticks.setTickObserver([&](uint64_t) {
        schedule.advance(machine.pit().divisor());
        renderTo(schedule.sample(sound::SAMPLE_RATE_HZ));
    });
    ticks.setFrameObserver([&](uint32_t frame) {
        frames.update(machine.vga().memory(), picture::FRAME_BYTES);
        palettes.update(machine.vga().dac().data(), picture::PALETTE_BYTES);
        keys.frameBegins(frame, [&](uint8_t code) { return machine.keyboard().keyEvent(code); });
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
    renderTo(sound::TickSchedule::sampleAt(schedule.cycles() + schedule.lastDivisor(),
                                           sound::SAMPLE_RATE_HZ));
    if (audio) {
        result.audioSha256 = audio->hex();
    }
    if (midi) {
        result.midiSha256 = midi->hex();
    }
    result.framesSha256 = files::Sha256::hex(frames.finish());
    result.palettesSha256 = files::Sha256::hex(palettes.finish());
    return result;
}

} // namespace host::web
