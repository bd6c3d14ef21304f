// SPDX-License-Identifier: GPL-2.0-or-later
// The capture's video, made by ffmpeg from the capture host's frames and
// sound: its size, rate and length, and the CRT look's scanlines.
#include "host/capture/capture_host.h"
#include "host/capture/video/ffmpeg_process.h"
#include "host/capture/video/video_encoder.h"
#include "tests/support/capture_stand_in.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace host;

namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(CaptureVideo, IsThirtyFramesASecondAt320NBy240NWithTheSound) {
    if (capture::FfmpegProcess::findOnPath("ffmpeg").empty() ||
        capture::FfmpegProcess::findOnPath("ffprobe").empty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    // The default comes out at 1600 by 1200, five times 320 by 240; a scale of 2 gives 640 by 480.
    const struct {
        uint32_t scale; // 0: the default
        int crf;
        const char* size;
    } cases[] = {{0, -1, "width=1600|height=1200"}, {2, 30, "width=640|height=480"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        TempDir dir;
        fs::create_directories(dir.path() / "out");
        app::Options options;
        options.captureDir = (dir.path() / "out").string();
        options.videoFile = (dir.path() / "show.mp4").string();
        options.videoScale = c.scale;
        options.videoCrf = c.crf;
        ASSERT_EQ(capture::runCapture(options, [] { return stand_in::show(12); }),
                  stand_in::EXIT_CODE);
        // ffprobe fills in nb_read_frames only with -count_frames, which makes it read the whole
        // stream instead of trusting the header.
        const ProgramRun probe = runProgram(
            {"ffprobe", "-v", "error", "-count_frames", "-show_entries",
             "stream=codec_name,width,height,r_frame_rate,nb_read_frames,sample_rate,channels",
             "-of", "compact", (dir.path() / "show.mp4").string()});
        // The error text is joined on so that a failed probe shows its reason in the message
        // below.
        const std::string streams = probe.output + probe.errors;
        // 24 ticks and one more: 25 x 19,886 x 48,000 / 1,193,182 = 19,999.6
        // samples, 12.5 video frames, so 13.
        EXPECT_EQ(capture::VideoEncoder::videoFrames(19999), 13u);
        EXPECT_TRUE(contains(streams, std::string("codec_name=h264|") + c.size +
                                          "|r_frame_rate=30/1|nb_read_frames=13"))
            << streams;
        EXPECT_TRUE(contains(streams, "codec_name=aac|sample_rate=48000|channels=2")) << streams;
        // The video is written straight into this folder, so a temporary file left beside it would
        // show up here.
        for (const auto& e : fs::directory_iterator(dir.path())) {
            EXPECT_FALSE(contains(e.path().filename().string(), ".part")) << e.path();
        }
    }
}

namespace {

// Brightness of the rows 3k + 1 over that of rows 3k in a frame of the video:
// at 1,200 rows the CRT look has 3 rows a scanline, the middle one brightest.
double middleRowsOverEdgeRows(const fs::path& video, int frame) {
    // The backslash keeps the filter parser from taking the comma as the end of the filter. With
    // -vsync 0 ffmpeg passes the chosen frame on without repeating frames to fill the time before
    // it.
    const ProgramRun decoded =
        runProgram({"ffmpeg", "-v", "error", "-i", video.string(), "-vf",
                    "select=eq(n\\," + std::to_string(frame) + ")", "-vsync", "0", "-frames:v", "1",
                    "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    const std::string& rgb = decoded.output;
    // A failed decode or another size returns 0, which fails both of the caller's checks, as 0 is
    // neither near 1 nor above 1.08.
    if (rgb.size() != std::size_t{1600} * 1200 * 3) {
        return 0;
    }
    // 1,200 rows hold 400 of each kind, so the totals can be compared without averaging.
    double middle = 0, edge = 0;
    for (std::size_t y = 0; y < 1200; ++y) {
        // Rows 3k + 2 count for neither side: their sum is added to itself and dropped with the
        // iteration.
        double sum = 0;
        for (std::size_t i = 0; i < 1600 * 3; ++i) {
            // Plain char may be signed; without the cast, bytes above 127 would count as negative.
            sum += static_cast<uint8_t>(rgb[y * 1600 * 3 + i]);
        }
        (y % 3 == 1 ? middle : y % 3 == 0 ? edge : sum) += sum;
    }
    return edge > 0 ? middle / edge : 0;
}

} // namespace

TEST(CaptureVideo, WithCrtHasTheScanlinesOfTheLiveLook) {
    if (capture::FfmpegProcess::findOnPath("ffmpeg").empty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    TempDir dir;
    double ratio[2] = {};
    for (bool crt : {false, true}) {
        const fs::path out = dir.path() / (crt ? "crt" : "plain");
        fs::create_directories(out);
        app::Options options;
        options.captureDir = out.string();
        options.videoFile = (out / "show.mp4").string();
        options.noAudio = true;
        options.crt = crt;
        ASSERT_EQ(capture::runCapture(options, [] { return stand_in::show(12); }),
                  stand_in::EXIT_CODE);
        // The bool is the index: ratio[0] is the plain look, ratio[1] the CRT one. Frames count
        // from 0, so 11 is the twelfth.
        ratio[crt] = middleRowsOverEdgeRows(out / "show.mp4", 11);
    }
    // Five rows to a source row and a period of three share no factor, so without scanlines both
    // kinds of row get nearly the same light.
    EXPECT_NEAR(ratio[0], 1.0, 0.03);
    EXPECT_GT(ratio[1], 1.08);
}
