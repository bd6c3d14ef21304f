// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/capture_host.h"

#include "host/app/outside_text.h"
#include "host/app/stop_signals.h"
#include "host/capture/capture_publish.h"
#include "host/capture/frame_thread.h"
#include "host/capture/progress_bar.h"
#include "host/capture/sound_thread.h"
#include "host/capture/video/video_encoder.h"
#include "host/capture/virtual_time.h"
#include "host/capture/writers/capture_json.h"
#include "host/capture/writers/midi_file_writer.h"
#include "host/capture/writers/png_frames.h"
#include "host/capture/writers/raw_frame_files.h"
#include "host/capture/writers/vgm_writer.h"
#include "host/files/atomic_file.h"
#include "host/files/output_error.h"
#include "host/files/output_folder.h"
#include "host/sound/midi/note_offs_on_reset.h"
#include "host/sound/sound_chain.h"
#include "platform/machine.h"
#include "platform/virtual_ticks.h"
#include "show/show.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

// Room for a whole show's frame ticks, so recording a frame allocates nothing.
constexpr std::size_t RESERVED_FRAMES = 16384;

void checkSignals() {
    if (const int signal = StopSignals::caught().load()) {
        throw CaptureInterrupted{signal};
    }
}

// Every chip write goes to the register stream and, with audio, the emulator.
class OplTap : public platform::OplSink {
  public:
    OplTap(const uint64_t& tick, VgmWriter& vgm, SoundThread* audio)
        : tick_(tick), vgm_(vgm), audio_(audio) {}
    void oplWrite(uint8_t reg, uint8_t value) override {
        vgm_.write(tick_, reg, value);
        if (audio_ != nullptr) {
            audio_->write(tick_, reg, value);
        }
    }

  private:
    const uint64_t& tick_;
    VgmWriter& vgm_;
    SoundThread* audio_;
};

// Every MIDI byte goes to midi.mid and, with the MIDI part heard, the
// synthesizer.
class MidiTap : public platform::MidiSink {
  public:
    MidiTap(const uint64_t& tick, MidiFileWriter& midi, SoundThread* synth)
        : tick_(tick), midi_(midi), synth_(synth) {}
    void midiByte(uint8_t byte) override {
        midi_.byte(tick_, byte);
        if (synth_ != nullptr) {
            synth_->write(tick_, byte);
        }
    }

  private:
    const uint64_t& tick_;
    MidiFileWriter& midi_;
    SoundThread* synth_;
};

int capture(const Options& options, SoundSetup sound, const ShowEntry& show) {
    const bool withAudio = !options.noAudio;

    // Everything that can be found wrong before the show runs is, so a bad
    // folder or a missing encoder costs no time.
    std::optional<VideoEncoder> video;
    if (!options.videoFile.empty()) {
        VideoSettings settings;
        if (options.videoScale != 0) {
            settings.scale = options.videoScale;
        }
        if (options.videoCrf >= 0) {
            settings.crf = static_cast<uint32_t>(options.videoCrf);
        }
        settings.crt = options.crt;
        video.emplace(options.videoFile, settings);
    }
    const OutputFolder folder(options.captureDir, "write to the capture folder");
    checkCaptureNames(folder);
    RawFrameFiles raw(folder);
    std::optional<PngFrames> png;
    if (options.png) {
        png.emplace(folder);
    }
    VgmWriter vgm(folder);
    MidiFileWriter midi(folder);
    AtomicFile json(folder, "capture.json");
    std::optional<SoundThread> audio;
    if (withAudio) {
        audio.emplace(folder, "audio.wav", fmSound());
    }
    std::optional<SoundThread> synth;
    if (withAudio && sound.synth) {
        synth.emplace(folder, "midi.wav", synthSound(std::move(sound.synth)));
    }
    std::vector<FrameSink*> sinks = {&raw};
    if (png) {
        sinks.push_back(&*png);
    }
    FrameThread frames(sinks);

    std::vector<ScriptedKey> keys = options.keys;
    std::stable_sort(keys.begin(), keys.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
    std::size_t nextKey = 0;

    CaptureSummary summary;
    summary.sampleRate = AUDIO_RATE_HZ;
    summary.frameTicks.reserve(RESERVED_FRAMES);
    ProgressBar progress(ProgressBar::stderrIsTerminal());

    StandInPc pc(options, !options.noMidiDevice);
    platform::Machine& machine = pc.machine();
    platform::VirtualTicks ticks(machine);

    // The tick the show is in: 0 before the first, the last one after it.
    uint64_t tick = 0;
    OplTap oplTap(tick, vgm, audio ? &*audio : nullptr);
    MidiTap midiTap(tick, midi, synth ? &*synth : nullptr);
    // A System Reset cannot be stored in midi.mid: the notes it would end
    // are ended before it, in the file and in the synthesizer alike.
    NoteOffsOnReset midiMend(midiTap);
    machine.opl().setSink(&oplTap);
    machine.mpu().setSink(&midiMend);

    ticks.setTickObserver([&](uint64_t n) {
        checkSignals();
        tick = n;
        if (audio) {
            audio->publish(); // the writes of the ticks before are all in
        }
        if (synth) {
            synth->publish();
        }
    });
    ticks.setFrameObserver([&](uint32_t frame) {
        if (frames.failed()) {
            frames.finish(); // throws the writer's reason
        }
        if (audio && audio->failed()) {
            audio->finish(tick);
        }
        if (synth && synth->failed()) {
            synth->finish(tick);
        }
        frames.record(machine.vga().memory(), machine.vga().dac());
        summary.frameTicks.push_back(ticks.ticks());
        for (; nextKey < keys.size() && keys[nextKey].frame <= frame; ++nextKey) {
            if (keys[nextKey].frame == frame) {
                machine.keyboard().keyEvent(keys[nextKey].code);
            }
        }
        progress.show(frame + 1, tickSeconds(tick));
    });

    resetShow();
    summary.exitCode = show();
    // A stop asked for before the first tick is still a stop.
    checkSignals();
    summary.ticks = ticks.ticks();
    summary.frames = ticks.frames();
    machine.opl().setSink(nullptr);
    machine.mpu().setSink(nullptr);

    if (summary.frames == 0 && summary.exitCode != 0) {
        // The show failed at start-up (its own line said why): an older
        // capture in the folder is worth more than an empty one.
        progress.finish();
        std::fprintf(stderr,
                     "show: the show ended before its first frame; nothing was written to %s\n",
                     oneLine(options.captureDir).c_str());
        return summary.exitCode;
    }

    vgm.close(summary.ticks);
    midi.close(summary.ticks);
    progress.show(summary.frames, tickSeconds(summary.ticks), true);
    const uint64_t samples = tickSample(summary.ticks + 1, AUDIO_RATE_HZ);
    for (auto* thread : {&audio, &synth}) {
        if (*thread) {
            (*thread)->end(summary.ticks);
        }
    }
    for (auto* thread : {&audio, &synth}) {
        if (!*thread) {
            continue;
        }
        // The sound may still be behind: its own bar, and an eye on signals
        // meanwhile.
        while (!(*thread)->done()) {
            checkSignals();
            progress.audio(std::min((*thread)->samplesDone(), samples), samples);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        (*thread)->finish(summary.ticks);
    }
    if (audio || synth) {
        progress.audio(samples, samples, true);
    }
    frames.finish();
    const std::string text = captureJson(summary);
    json.write(text.data(), text.size());
    json.close();
    progress.finish();

    // The video is made from the finished files before any is published,
    // so a failed video leaves the folder as it was. It carries what
    // --sound names.
    if (video) {
        std::vector<const AtomicFile*> heard;
        if (audio && soundHasFm(sound.sound)) {
            heard.push_back(&audio->file());
        }
        if (synth && soundHasMidi(sound.sound)) {
            heard.push_back(&synth->file());
        }
        video->encode(raw.frames(), raw.palettes(), heard, summary, samples, progress,
                      StopSignals::caught());
        checkCaptureNames(folder);
        video->publish();
    }
    std::vector<AtomicFile*> files = {&raw.frames(), &raw.palettes(), &vgm.file(), &midi.file()};
    if (audio) {
        files.push_back(&audio->file());
    }
    if (synth) {
        files.push_back(&synth->file());
    }
    publishCapture(folder, files, png ? &*png : nullptr, json);
    return summary.exitCode;
}

} // namespace

int runCapture(const Options& options, const ShowEntry& show) {
    // A SoundFont that cannot be had is a bad command line, found before
    // any work; a missing default one leaves the FM chip alone.
    SoundSetup sound;
    std::string error;
    if (!setUpSound(options, AUDIO_RATE_HZ, sound, error)) {
        std::fprintf(stderr, "show: %s\n", oneLine(error).c_str());
        return EXIT_USAGE;
    }
    if (!sound.warning.empty()) {
        std::fprintf(stderr, "%s\n", sound.warning.c_str());
    }
    return runCapture(options, std::move(sound), show);
}

int runCapture(const Options& options, SoundSetup sound, const ShowEntry& show) {
    StopSignals signals;
    try {
        return capture(options, std::move(sound), show);
    } catch (const OutputError& e) {
        std::fprintf(stderr, "show: %s\n", oneLine(e.what()).c_str());
        return EXIT_OUTPUT_FAILED;
    } catch (const CaptureInterrupted& i) {
        std::fprintf(stderr, "show: stopped by %s; unfinished files were removed\n",
                     StopSignals::name(i.signal).c_str());
        return 128 + i.signal;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "show: the capture failed: %s\n", oneLine(e.what()).c_str());
        return EXIT_OUTPUT_FAILED;
    }
}
