// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/video/video_encoder.h"

#include "host/app/outside_text.h"
#include "host/app/stop_signals.h"
#include "host/app/video_container.h"
#include "host/capture/video/ffmpeg_process.h"
#include "host/capture/video/video_frames.h"
#include "host/files/left_temporaries.h"
#include "host/files/output_error.h"
#include "host/sound/part_levels.h"
#include "host/sound/sound_source.h"
#include "host/sound/tick_schedule.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::capture {

namespace {

// ffmpeg reaches the files through descriptors it inherits under these
// numbers; "file:" keeps it from reading a name as an option or a protocol.
// The sound's files take the numbers from FFMPEG_AUDIO_FD on, one each.
constexpr int FFMPEG_OUTPUT_FD = 3;
constexpr int FFMPEG_AUDIO_FD = 4;

std::string inheritedFile(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// ffmpeg's arguments: the frames from the pipe at the video's size, the
// sound's files mixed as the live host mixes them, H.264 and AAC into the
// container the file's extension names.
std::vector<std::string> ffmpegArguments(const std::string& ffmpeg, uint32_t width, uint32_t height,
                                         std::size_t soundFiles, uint32_t crf, const char* muxer) {
    std::vector<std::string> args = {
        ffmpeg,        "-hide_banner",
        "-loglevel",   "error",
        "-nostdin",    "-y",
        "-f",          "rawvideo",
        "-pix_fmt",    "rgb24",
        "-video_size", std::to_string(width) + "x" + std::to_string(height),
        "-framerate",  std::to_string(VideoEncoder::FPS),
        "-i",          "pipe:0"};
    for (std::size_t i = 0; i < soundFiles; ++i) {
        args.insert(args.end(),
                    {"-f", "wav", "-i", "file:" + inheritedFile(FFMPEG_AUDIO_FD + int(i))});
    }
    args.insert(args.end(), {"-map", "0:v:0"});
    if (soundFiles == 2) {
        // Mixed as the live host mixes them (part_levels.h).
        char weight[32];
        std::snprintf(weight, sizeof weight, "%.8g", sound::BOTH_WEIGHT);
        args.insert(args.end(),
                    {"-filter_complex",
                     std::string("[1:a][2:a]amix=inputs=2:duration=longest:normalize=0:weights=") +
                         weight + " " + weight + "[sound]",
                     "-map", "[sound]"});
    } else if (soundFiles == 1) {
        args.insert(args.end(), {"-map", "1:a:0"});
    }
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", std::to_string(crf),
                             "-pix_fmt", "yuv420p", "-r", std::to_string(VideoEncoder::FPS)});
    if (soundFiles > 0) {
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
    }
    args.insert(args.end(), {"-f", muxer, "file:" + inheritedFile(FFMPEG_OUTPUT_FD)});
    return args;
}

} // namespace

VideoEncoder::VideoEncoder(const std::filesystem::path& file, const VideoSettings& settings)
    : file_(file), settings_(settings) {
    muxer_ = app::videoMuxer(file);
    if (muxer_ == nullptr) {
        throw files::OutputError("cannot write the video " + file.string() + ": --video writes " +
                                 app::videoExtensions() + " files");
    }
    ffmpeg_ = FfmpegProcess::findOnPath("ffmpeg");
    if (ffmpeg_.empty()) {
        throw files::OutputError("--video needs ffmpeg, and there is none on PATH; install it (for "
                                 "example: apt-get install ffmpeg) or leave out --video");
    }
    folder_ = std::make_unique<files::OutputFolder>(
        file.has_parent_path() ? file.parent_path() : ".", "write the video into");
    name_ = file.filename().string();
    if (name_.empty() || name_ == "." || name_ == "..") {
        files::throwFileError("write the video to", file.string(), EISDIR);
    }
    // A device, a FIFO or a link at the name is refused now, and never
    // replaced later (OutputFolder::rename).
    folder_->checkReplaceable(name_, "write the video to", file.string());
    // What a dead run left of a video here goes first; a run still writing
    // one holds it locked and keeps it.
    const files::Freed freed =
        files::removeLeftTemporaries(*folder_, isVideoTemporary, files::LeftBy::OwnLock);
    if (const std::string told = files::freedText(freed, folder_->path().string()); !told.empty()) {
        app::tell("show: " + told);
    }
    fd_ = folder_->createHeldTemporary(name_, temporary_, file.extension().string());
}

VideoEncoder::~VideoEncoder() {
    ::close(fd_);
    if (!published_) {
        folder_->remove(temporary_);
    }
}

bool VideoEncoder::isVideoTemporary(const std::string& name, const std::string& suffix) {
    return !suffix.empty() && name.ends_with(suffix) && app::videoMuxer(name) != nullptr;
}

void VideoEncoder::checkDescriptors(std::size_t soundFiles) const {
    FfmpegProcess::checkDescriptors(FFMPEG_OUTPUT_FD, 1 + soundFiles);
}

void VideoEncoder::publish() {
    folder_->rename(temporary_, name_);
    published_ = true;
    folder_->sync();
}

namespace {
// Whether a capture frame whose wait began frameCycles periods of the
// timer's input clock into the run had begun by video frame k, k / 30 s.
bool shownBy(uint64_t frameCycles, uint64_t videoFrame) {
    return frameCycles * VideoEncoder::FPS <= videoFrame * sound::TickSchedule::PIT_INPUT_HZ;
}
} // namespace

int64_t VideoEncoder::captureFrameAt(uint64_t videoFrame, const FrameTimes& frameTimes) {
    int64_t shown = -1;
    while (static_cast<std::size_t>(shown + 1) < frameTimes.size() &&
           shownBy(frameTimes[static_cast<std::size_t>(shown + 1)], videoFrame)) {
        ++shown;
    }
    return shown;
}

uint64_t VideoEncoder::videoFrames(uint64_t audioSamples) {
    return (audioSamples * FPS + sound::SAMPLE_RATE_HZ - 1) / sound::SAMPLE_RATE_HZ;
}

void VideoEncoder::encode(const files::AtomicFile& frames, const files::AtomicFile& palettes,
                          const std::vector<const files::AtomicFile*>& audio,
                          const FrameTimes& frameTimes, uint64_t audioSamples,
                          const Progress& progress) {
    VideoFrames pictures(frames, palettes, settings_.scale, settings_.crt);
    std::vector<std::pair<int, int>> inherited = {{fd_, FFMPEG_OUTPUT_FD}};
    // What ffmpeg may say of a file, as the user knows it.
    std::vector<std::pair<std::string, std::string>> names = {
        {"file:" + inheritedFile(FFMPEG_OUTPUT_FD), file_.string()},
        {inheritedFile(FFMPEG_OUTPUT_FD), file_.string()}};
    for (std::size_t i = 0; i < audio.size(); ++i) {
        const int fd = FFMPEG_AUDIO_FD + int(i);
        inherited.emplace_back(audio[i]->fd(), fd);
        names.emplace_back("file:" + inheritedFile(fd), audio[i]->path().string());
        names.emplace_back(inheritedFile(fd), audio[i]->path().string());
    }
    FfmpegProcess ffmpeg(ffmpeg_,
                         ffmpegArguments(ffmpeg_, pictures.width(), pictures.height(), audio.size(),
                                         settings_.crf, muxer_),
                         inherited);
    const uint64_t total = videoFrames(audioSamples);
    for (uint64_t k = 0; k < total; ++k) {
        app::throwIfStopped();
        const std::vector<uint8_t>& rgb = pictures.rgbOf(captureFrameAt(k, frameTimes));
        if (!ffmpeg.write(rgb.data(), rgb.size())) {
            break; // ffmpeg stopped; its exit status says why
        }
        progress(k + 1, total);
    }
    const int status = ffmpeg.finish();
    // A Ctrl+C reaches ffmpeg too, which then fails: the signal is the reason.
    app::throwIfStopped();
    if (status != 0) {
        std::string reason = ffmpeg.complaint(names);
        if (reason.empty()) {
            reason = status < 0 ? "it was killed" : "exit status " + std::to_string(status);
        }
        throw files::OutputError("ffmpeg could not make " + file_.string() + ": " + reason);
    }
}

} // namespace host::capture
