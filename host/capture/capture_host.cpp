// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/capture_host.h"

#include "host/app/exit_codes.h"
#include "host/app/outside_text.h"
#include "host/app/stop_signals.h"
#include "host/capture/capture_outputs.h"
#include "host/capture/capture_publish.h"
#include "host/capture/progress_bar.h"
#include "host/capture/writers/capture_json.h"
#include "host/files/output_error.h"
#include "platform/machine.h"
#include "platform/virtual_ticks.h"
#include "show/show.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace host::capture {

namespace {

// Room for a whole show's frames, so recording one allocates nothing.
constexpr std::size_t RESERVED_FRAMES = 16384;

// What the show's run in virtual time gave.
struct Played {
    CaptureSummary summary;
    VideoEncoder::FrameTimes frameTimes; // when each frame's wait began
    sound::TickSchedule schedule;        // where the last tick ended
};

// What the keyboard had no room for of a key script, told once the show has run.
void tellDropped(const app::KeyScript& keys) {
    if (keys.dropped() > 0) {
        app::tell("show: --keys sends more keys at once than the keyboard holds (" +
                  std::to_string(platform::KeyboardController::BUFFER_BYTES) +
                  "): " + std::to_string(keys.dropped()) + " were dropped, the first at frame " +
                  std::to_string(keys.firstDropped()));
    }
}

// Plays show on a fresh machine in virtual time, every frame, chip write and
// MIDI message going to out through the sound chain.
void play(const app::Options& options, const app::ShowEntry& show, sound::SoundChain& chain,
          CaptureOutputs& out, Played& played, ProgressBar& progress) {
    sound::TickSchedule& schedule = played.schedule;
    CaptureSummary& summary = played.summary;
    summary.sampleRate = sound::SAMPLE_RATE_HZ;
    summary.frameTicks.reserve(RESERVED_FRAMES);
    played.frameTimes.reserve(RESERVED_FRAMES);
    app::KeyScript keys(options.keys);

    app::StandInPc pc(options, !options.noMidiDevice);
    platform::Machine& machine = pc.machine();
    platform::VirtualTicks ticks(machine);
    chain.routeSources(out.fm ? &*out.fm : nullptr, out.synth ? &*out.synth : nullptr);
    chain.setListeners(&out.vgmTap, &out.midiTap);
    machine.opl().setSink(&chain.oplInput());
    machine.mpu().setSink(&chain.midiInput());

    ticks.setTickObserver([&](uint64_t) {
        app::throwIfStopped();
        schedule.advance(machine.pit().divisor());
        for (auto* thread : {&out.fm, &out.synth}) {
            if (*thread) {
                (*thread)->publish(); // the inputs of the ticks before are all in
            }
        }
    });
    ticks.setFrameObserver([&](uint32_t frame) {
        if (out.frames.failed()) {
            out.frames.finish(); // throws the writer's reason
        }
        for (auto* thread : {&out.fm, &out.synth}) {
            if (*thread && (*thread)->failed()) {
                (*thread)->finish(0);
            }
        }
        out.frames.record(machine.vga().memory(), machine.vga().dac());
        summary.frameTicks.push_back(ticks.ticks());
        played.frameTimes.push_back(schedule.cycles());
        keys.frameBegins(frame, [&](uint8_t code) { return machine.keyboard().keyEvent(code); });
        progress.show(frame + 1, schedule.seconds());
    });

    resetShow();
    summary.exitCode = show();
    tellDropped(keys);
    // A stop asked for before the first tick is still a stop.
    app::throwIfStopped();
    summary.ticks = ticks.ticks();
    summary.frames = ticks.frames();
    machine.opl().setSink(nullptr);
    machine.mpu().setSink(nullptr);
}

// The files closed, the sound rendered through the end of the last tick
// (its own bar, with an eye on the stop signals meanwhile) and capture.json
// written.
void finishFiles(CaptureOutputs& out, const Played& played, ProgressBar& progress) {
    const sound::TickSchedule& schedule = played.schedule;
    const uint64_t endCycles = schedule.cycles() + schedule.lastDivisor();
    out.vgm.close(sound::TickSchedule::sampleAt(endCycles, VgmWriter::SAMPLE_RATE_HZ));
    out.midi.close(played.summary.ticks);
    progress.show(played.summary.frames, schedule.seconds(), true);
    const uint64_t samples = sound::TickSchedule::sampleAt(endCycles, sound::SAMPLE_RATE_HZ);
    for (auto* thread : {&out.fm, &out.synth}) {
        if (*thread) {
            (*thread)->end(samples);
        }
    }
    for (auto* thread : {&out.fm, &out.synth}) {
        if (!*thread) {
            continue;
        }
        while (!(*thread)->done()) {
            app::throwIfStopped();
            progress.audio(std::min((*thread)->samplesDone(), samples), samples);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        (*thread)->finish(samples);
    }
    if (out.fm || out.synth) {
        progress.audio(samples, samples, true);
    }
    out.frames.finish();
    const std::string text = captureJson(played.summary);
    out.json.write(text.data(), text.size());
    out.json.close();
    progress.finish();
}

// The video, made from the finished files before any is published, so a
// failed video leaves the folder as it was. It carries what --sound names.
void encodeVideo(CaptureOutputs& out, const Played& played, app::Sound heard,
                 ProgressBar& progress) {
    const sound::TickSchedule& schedule = played.schedule;
    const uint64_t samples = sound::TickSchedule::sampleAt(
        schedule.cycles() + schedule.lastDivisor(), sound::SAMPLE_RATE_HZ);
    out.video->encode(out.raw.frames(), out.raw.palettes(), out.heard(heard), played.frameTimes,
                      samples, [&](uint64_t done, uint64_t total) { progress.video(done, total); });
    const uint64_t total = VideoEncoder::videoFrames(samples);
    progress.video(total, total, true);
    progress.finish();
    checkCaptureNames(out.folder);
    out.video->publish();
}

int capture(const app::Options& options, sound::SoundChain& chain, const app::ShowEntry& show) {
    Played played;
    // Everything that can be found wrong before the show runs is, so a bad
    // folder or a missing encoder costs no time.
    CaptureOutputs out(options, chain, played.schedule);
    ProgressBar progress(ProgressBar::stderrIsTerminal());
    play(options, show, chain, out, played, progress);
    if (played.summary.frames == 0 && played.summary.exitCode != 0) {
        // The show failed at start-up (its own line said why): an older
        // capture in the folder is worth more than an empty one.
        progress.finish();
        app::tell("show: the show ended before its first frame; nothing was written to " +
                  options.captureDir);
        return played.summary.exitCode;
    }
    finishFiles(out, played, progress);
    if (out.video) {
        encodeVideo(out, played, chain.heard(), progress);
    }
    publishCapture(out.folder, out.files(), out.png ? &*out.png : nullptr, out.json);
    return played.summary.exitCode;
}

} // namespace

int runCapture(const app::Options& options, const app::ShowEntry& show) {
    // A SoundFont that cannot be had is a bad command line, found before
    // any work; a missing default one leaves the FM chip alone.
    std::string error;
    std::unique_ptr<sound::SoundChain> chain =
        sound::SoundChain::open(options, sound::SAMPLE_RATE_HZ, error);
    if (!chain) {
        app::tell("show: " + error);
        return app::EXIT_USAGE;
    }
    if (!chain->warning().empty()) {
        app::tell(chain->warning());
    }
    return runCapture(options, std::move(chain), show);
}

int runCapture(const app::Options& options, std::unique_ptr<sound::SoundChain> chain,
               const app::ShowEntry& show) {
    app::StopSignals signals;
    try {
        return capture(options, *chain, show);
    } catch (const files::FolderInUse& e) {
        app::tell(std::string("show: ") + e.what());
        return app::EXIT_FOLDER_IN_USE;
    } catch (const files::OutputError& e) {
        app::tell(std::string("show: ") + e.what());
        return app::EXIT_OUTPUT_FAILED;
    } catch (const app::StopSignalCaught& stop) {
        app::tell("show: stopped by " + app::StopSignals::name(stop.signal) +
                  "; unfinished files were removed");
        return 128 + stop.signal;
    } catch (const std::exception& e) {
        app::tell(std::string("show: the capture failed: ") + e.what());
        return app::EXIT_OUTPUT_FAILED;
    }
}

} // namespace host::capture
