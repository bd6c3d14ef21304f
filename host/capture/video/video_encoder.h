// SPDX-License-Identifier: GPL-2.0-or-later
// --video FILE: the captured frames and the sound --sound names (audio.wav,
// midi.wav, or the two mixed), encoded by ffmpeg into a constant 30 fps
// video at 320N x 240N (--video-scale N, 5 by default: 1600x1200), so the
// 320x200 picture fills 4:3 with each pixel N wide and its rows repeated
// evenly, H.264 at --video-crf (18 by default) with AAC sound. The container
// follows FILE's extension (video_container.h). ffmpeg runs after the
// capture's files are complete and before they are published, fed RGB
// frames through a pipe; it reaches the sound and its output file through
// descriptors of files this program made, never by a name or a shell. With
// crt the frames have the CRT look (host/picture/crt_look.h) at that size.
#pragma once

#include "host/files/atomic_file.h"
#include "host/files/output_folder.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host::capture {

// The picture's size and the encoder's quality.
struct VideoSettings {
    uint32_t scale = 5; // 320 * scale by 240 * scale
    uint32_t crf = 18;  // x264's constant rate factor: lower is better and bigger
    bool crt = false;   // the CRT look instead of sharp pixels
};

class VideoEncoder {
  public:
    static constexpr uint32_t FPS = 30;

    // Finds ffmpeg and creates FILE's temporary, so a missing encoder, an
    // unknown container or an unwritable place is reported before any work;
    // throws OutputError.
    explicit VideoEncoder(const std::filesystem::path& file, const VideoSettings& settings = {});
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // When each capture frame's wait began, in periods of the timer's input
    // clock from the start of the run (sound::TickSchedule::cycles()).
    using FrameTimes = std::vector<uint64_t>;
    // How far the encoding has got: video frames written out of all of them.
    using Progress = std::function<void(uint64_t frames, uint64_t total)>;

    // Whether an output folder's temporary for name with suffix is a
    // video's (left_temporaries.h).
    static bool isVideoTemporary(const std::string& name, const std::string& suffix);

    // Whether ffmpeg could be started with soundFiles sound files now, once
    // every file of the run is open; throws OutputError.
    void checkDescriptors(std::size_t soundFiles) const;

    // The capture frame shown at video frame k: the last one whose wait began
    // by k/30 s, or -1 before the first.
    static int64_t captureFrameAt(uint64_t videoFrame, const FrameTimes& frameTimes);
    // Video frames for audioSamples samples at 48,000 Hz, rounded up.
    static uint64_t videoFrames(uint64_t audioSamples);

    // Encodes the closed capture files with the sound of audio (none, one,
    // or two mixed at their own levels) into the temporary; throws
    // OutputError, or app::StopSignalCaught once a stop signal came.
    void encode(const files::AtomicFile& frames, const files::AtomicFile& palettes,
                const std::vector<const files::AtomicFile*>& audio, const FrameTimes& frameTimes,
                uint64_t audioSamples, const Progress& progress);
    // Gives FILE its name; throws OutputError.
    void publish();

  private:
    std::string ffmpeg_;
    const char* muxer_ = nullptr;
    std::filesystem::path file_;
    VideoSettings settings_;
    std::unique_ptr<files::OutputFolder> folder_;
    std::string name_;
    std::string temporary_;
    int fd_ = -1;
    bool published_ = false;
};

} // namespace host::capture
