// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/capture_outputs.h"

#include "host/app/outside_text.h"
#include "host/capture/capture_publish.h"
#include "host/files/left_temporaries.h"

#include <cstdio>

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

// One run at a time in a folder: a second is told which process has it.
// Holding the lock, this run knows that the temporaries of a capture's names
// there are a dead run's, and removes them.
bool claim(files::OutputFolder& folder) {
    files::Freed freed;
    if (folder.lock()) {
        freed += files::removeLeftTemporaries(
            folder,
            [](const std::string& name, const std::string& suffix) {
                return suffix.empty() && isCaptureFileName(name);
            },
            files::LeftBy::FolderLock);
    }
    // A video made into the folder by a run of another folder holds its own.
    freed += files::removeLeftTemporaries(folder, VideoEncoder::isVideoTemporary,
                                          files::LeftBy::OwnLock);
    if (const std::string told = files::freedText(freed, folder.path().string()); !told.empty()) {
        app::tell("show: " + told);
    }
    checkCaptureNames(folder);
    return true;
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
    : folder(options.captureDir, "write to the capture folder"), claimed(claim(folder)),
      video(videoFor(options)), raw(folder), png(pngFor(options, folder)), vgm(folder),
      midi(folder), json(folder, "capture.json"),
      // Each file at its part's level: exactly as rendered unless one is given.
      fm(sound.fm() ? std::optional<SoundThread>(std::in_place, folder, "audio.wav",
                                                 *sound.fmSound(), sound.fm(), nullptr, schedule)
                    : std::nullopt),
      synth(sound.synth()
                ? std::optional<SoundThread>(std::in_place, folder, "midi.wav", *sound.synthSound(),
                                             nullptr, sound.synth(), schedule)
                : std::nullopt),
      frames(frameSinks(raw, png)), vgmTap(schedule, vgm), midiTap(schedule, midi) {
    // With every file of the run open, whether ffmpeg could start: a low
    // limit on open files is found now, not after the whole show.
    if (video) {
        video->checkDescriptors(heard(sound.heard()).size());
    }
}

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
