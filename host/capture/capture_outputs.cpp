// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/capture_outputs.h"

#include "host/capture/capture_publish.h"

namespace host::capture {

namespace {

std::optional<VideoEncoder> videoFor(const app::Options& options) {
    if (options.videoFile.empty()) {
        return std::nullopt;
    }
    VideoSettings settings;
    if (options.videoScale != 0) {
        settings.scale = options.videoScale;
    }
    if (options.videoCrf >= 0) {
        settings.crf = static_cast<uint32_t>(options.videoCrf);
    }
    settings.crt = options.crt;
    return std::optional<VideoEncoder>(std::in_place, options.videoFile, settings);
}

std::optional<PngFrames> pngFor(const app::Options& options, const files::OutputFolder& folder) {
    if (!options.png) {
        return std::nullopt;
    }
    return std::optional<PngFrames>(std::in_place, folder);
}

std::vector<FrameSink*> frameSinks(RawFrameFiles& raw, std::optional<PngFrames>& png) {
    std::vector<FrameSink*> sinks = {&raw};
    if (png) {
        sinks.push_back(&*png);
    }
    return sinks;
}

} // namespace

CaptureOutputs::CaptureOutputs(const app::Options& options, sound::SoundChain& sound,
                               const sound::TickSchedule& schedule)
    : video(videoFor(options)), folder(options.captureDir, "write to the capture folder"),
      namesChecked((checkCaptureNames(folder), true)), raw(folder), png(pngFor(options, folder)),
      vgm(folder), midi(folder), json(folder, "capture.json"),
      // Each file at its part's level: exactly as rendered unless one is given.
      fm(sound.fm() ? std::optional<SoundThread>(std::in_place, folder, "audio.wav",
                                                 *sound.fmSound(), sound.fm(), nullptr, schedule)
                    : std::nullopt),
      synth(sound.synth()
                ? std::optional<SoundThread>(std::in_place, folder, "midi.wav", *sound.synthSound(),
                                             nullptr, sound.synth(), schedule)
                : std::nullopt),
      frames(frameSinks(raw, png)), vgmTap(schedule, vgm), midiTap(schedule, midi) {}

std::vector<files::AtomicFile*> CaptureOutputs::files() {
    std::vector<files::AtomicFile*> list = {&raw.frames(), &raw.palettes(), &vgm.file(),
                                            &midi.file()};
    for (auto* thread : {&fm, &synth}) {
        if (*thread) {
            list.push_back(&(*thread)->file());
        }
    }
    return list;
}

std::vector<const files::AtomicFile*> CaptureOutputs::heard(app::Sound sound) {
    std::vector<const files::AtomicFile*> list;
    if (fm && app::soundHasFm(sound)) {
        list.push_back(&fm->file());
    }
    if (synth && app::soundHasMidi(sound)) {
        list.push_back(&synth->file());
    }
    return list;
}

} // namespace host::capture
