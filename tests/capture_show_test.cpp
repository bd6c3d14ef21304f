// SPDX-License-Identifier: GPL-2.0-or-later
// The real show through the capture host, and the capture as a user runs it
// from the command line.
#include "host/app/exit_codes.h"
#include "host/capture/capture_host.h"
#include "host/capture/video/ffmpeg_process.h"
#include "host/capture/video/video_encoder.h"
#include "show/show.h"
#include "tests/support/capture_files.h"
#include "tests/support/run_show.h"
#include "tests/support/stand_in_show.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tick_samples.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

using namespace host;

namespace fs = std::filesystem;

namespace {

// The show's own font once it is there, else the small test font.
void copyFont(const TempDir& dir) {
    const fs::path shipped = fs::path(SOURCE_DIR) / "data" / "8x8.fnt";
    // Either font is stored under the one name that start-up loads.
    fs::copy_file(fs::exists(shipped) ? shipped : fs::path(SOURCE_DIR) / "tests/fixtures/small.fnt",
                  dir.path() / "8x8.fnt");
}

// Captures one run of the show into its own folder and reads back the record it left. The exit
// code comes out through the reference, for the caller to check. An empty key string leaves the
// options without keys.
CaptureJson captureOfShow(const TempDir& dir, const std::string& folder, const std::string& keys,
                          bool noAudio, int& exitCode) {
    app::Options options;
    options.captureDir = (dir.path() / folder).string();
    fs::create_directories(options.captureDir);
    std::string error;
    if (!keys.empty()) {
        // EXPECT, not ASSERT: googletest's ASSERT returns without a value, which a function with a
        // result cannot do.
        EXPECT_TRUE(app::parseKeyScript(keys, options.keys, error)) << error;
    }
    options.noAudio = noAudio;
    exitCode = capture::runCapture(options, showMain);
    const std::vector<uint8_t> text = readBytes(dir.path() / folder / "capture.json");
    return parseCaptureJson(std::string(text.begin(), text.end()));
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(CaptureShow, EscEarlyEndsTheShowAfterThatFrameWithExitCodeZero) {
    TempDir dir;
    copyFont(dir);
    int code = -1;
    // The run without keys is the yardstick for the length. It goes without sound, as only its
    // frame count and picture files are looked at.
    const CaptureJson whole = captureOfShow(dir, "whole", "", true, code);
    ASSERT_EQ(code, EXIT_SHOW_DONE);
    // Esc is seen by frame 3's poll; the opening's reveal stops right after.
    const CaptureJson esc = captureOfShow(dir, "esc", "3:01", false, code);
    EXPECT_EQ(code, EXIT_SHOW_DONE);
    EXPECT_EQ(esc.numbers.at("exitCode"), 0u);
    // Frames 0 to 3 make four; the minimum covers a show that is shorter than that by itself.
    EXPECT_EQ(esc.numbers.at("frames"), std::min<uint64_t>(4, whole.numbers.at("frames")));
    for (const auto* j : {&whole, &esc}) {
        const std::string folder = j == &whole ? "whole" : "esc";
        EXPECT_EQ(j->frameTicks.size(), j->numbers.at("frames")) << folder;
        // The raw files hold nothing but frames, one after another: four of them make 256,000
        // bytes here and 3,072 bytes of palettes below.
        EXPECT_EQ(fs::file_size(dir.path() / folder / "frames.raw"),
                  j->numbers.at("frames") * 64000)
            << folder;
        EXPECT_EQ(fs::file_size(dir.path() / folder / "palettes.raw"),
                  j->numbers.at("frames") * 768)
            << folder;
    }
    const uint64_t ticks = esc.numbers.at("ticks");
    // The sound runs one tick past the last one counted. After the 44 bytes of the WAV header,
    // each sample takes 4 bytes, two channels of 16 bits.
    EXPECT_EQ(fs::file_size(dir.path() / "esc" / "audio.wav"),
              44 + 4 * tickSample(ticks + 1, 48000));
    // The same stretch of time, in the 44,100 Hz samples that VGM files count in.
    EXPECT_EQ(parseVgm(readBytes(dir.path() / "esc" / "opl.vgm")).totalSamples,
              tickSample(ticks + 1, 44100));
    // MIDI times are in ticks, and the last event lies on the final tick itself, not one later.
    EXPECT_EQ(parseMidi(readBytes(dir.path() / "esc" / "midi.mid")).events.back().time, ticks);
}

TEST(CaptureShow, TwoRunsOfTheShowAreByteIdentical) {
    TempDir dir;
    copyFont(dir);
    int code = -1;
    // Frame 30 gets a key other than Esc, which only skips, and frame 60 gets Esc, which quits, so
    // both ways through waitFrame are compared.
    captureOfShow(dir, "a", "30:39,60:01", false, code);
    ASSERT_EQ(code, EXIT_SHOW_DONE);
    captureOfShow(dir, "b", "30:39,60:01", false, code);
    ASSERT_EQ(code, EXIT_SHOW_DONE);
    for (const char* name :
         {"frames.raw", "palettes.raw", "capture.json", "audio.wav", "opl.vgm", "midi.mid"}) {
        // Compared inside EXPECT_TRUE so that a mismatch prints the file's name and not its bytes.
        // The JSON is among them, so it may hold neither the folder's name nor the time of the
        // run.
        EXPECT_TRUE(readBytes(dir.path() / "a" / name) == readBytes(dir.path() / "b" / name))
            << name;
    }
}

TEST(CaptureShow, WithoutTheFontTheCaptureCarriesTheShowsExitCodeAndWritesNothing) {
    TempDir dir;
    app::Options options;
    options.captureDir = (dir.path() / "out").string();
    fs::create_directories(options.captureDir);
    // No font was copied, so startUp returns before it sets the graphics mode. The host has to
    // pass that code on unchanged and must not create its files ahead of the first frame.
    EXPECT_EQ(capture::runCapture(options, showMain), EXIT_NO_FONT);
    EXPECT_TRUE(fs::is_empty(options.captureDir));
}

TEST(CaptureCommandLine, BadKeyScriptIsAUsageErrorNamingTheItem) {
    TempDir dir;
    copyFont(dir);
    fs::create_directories(dir.path() / "out");
    // In turn: a code that is not hexadecimal, no colon, a frame that is not a number, a code
    // larger than a byte, an empty item and a negative frame.
    for (const char* keys : {"5:zz", "5", "x:01", "5:100", "1:01,,2:02", "-1:01"}) {
        const ShowRun r = runShow(std::string("--capture out --keys '") + keys + "'");
        EXPECT_EQ(r.status, app::EXIT_USAGE) << keys;
        EXPECT_TRUE(contains(r.output, "--keys")) << r.output;
    }
    // The bad item stands between two good ones, so the message has to pick it out and not just
    // quote the first or the last.
    const ShowRun r = runShow("--capture out --keys 10:39,5:zz,20:01");
    EXPECT_TRUE(contains(r.output, "\"5:zz\"")) << r.output;
    // Holds for all seven runs above, which share this folder.
    EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
}

TEST(CaptureCommandLine, UnwritableOutputExitsWithItsOwnCodeAndSaysWhy) {
    TempDir dir;
    copyFont(dir);
    // A missing folder is reported, not created; the second case below puts a plain file where the
    // folder should be. Both texts are the system's own words for the error.
    const ShowRun missing = runShow("--capture missing");
    EXPECT_EQ(missing.status, app::EXIT_OUTPUT_FAILED);
    EXPECT_TRUE(contains(missing.output, "missing: No such file or directory")) << missing.output;
    dir.write("file", {0});
    const ShowRun file = runShow("--capture file");
    EXPECT_EQ(file.status, app::EXIT_OUTPUT_FAILED);
    EXPECT_TRUE(contains(file.output, "Not a directory")) << file.output;
}

TEST(CaptureCommandLine, VideoWithoutFfmpegFailsBeforeAnyWork) {
    TempDir dir;
    copyFont(dir);
    fs::create_directories(dir.path() / "out");
    // The empty search path hides an ffmpeg that is installed, so the test runs alike on machines
    // with and without it.
    const ShowRun r = runShow("--capture out --video show.mp4", "PATH=/nonexistent");
    EXPECT_EQ(r.status, app::EXIT_OUTPUT_FAILED);
    EXPECT_TRUE(contains(r.output, "ffmpeg")) << r.output;
    // An empty folder shows that ffmpeg was looked for before the first frame was written.
    EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
    EXPECT_FALSE(fs::exists(dir.path() / "show.mp4"));
}

TEST(CaptureVideo, IsThirtyFramesASecondAt320NBy240NWithTheSound) {
    if (capture::FfmpegProcess::findOnPath("ffmpeg").empty() ||
        capture::FfmpegProcess::findOnPath("ffprobe").empty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    // The size grows from 320 by 240: the default gives five times that, 1600 by 1200, and a scale
    // of 2 gives 640 by 480.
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
        // With -count_frames ffprobe decodes the stream and counts, rather than trusting the
        // header. Its errors are sent to the same pipe, so they turn up in the failure message.
        const std::string probe = "ffprobe -v error -count_frames -show_entries "
                                  "stream=codec_name,width,height,r_frame_rate,nb_read_frames,"
                                  "sample_rate,channels -of compact " +
                                  (dir.path() / "show.mp4").string() + " 2>&1";
        FILE* pipe = popen(probe.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string streams;
        std::array<char, 256> buffer{};
        // A line longer than the buffer arrives in pieces, which the appending joins again.
        while (fgets(buffer.data(), buffer.size(), pipe)) {
            streams += buffer.data();
        }
        pclose(pipe);
        // 24 ticks and one more: 19,998 samples, 12.5 video frames, so 13.
        const uint64_t videoFrames = capture::VideoEncoder::videoFrames(tickSample(25, 48000));
        // Pinned as a plain number too, so that a mistake in videoFrames cannot agree with itself.
        EXPECT_EQ(videoFrames, 13u);
        EXPECT_TRUE(contains(
            streams, std::string("codec_name=h264|") + c.size +
                         "|r_frame_rate=30/1|nb_read_frames=" + std::to_string(videoFrames)))
            << streams;
        EXPECT_TRUE(contains(streams, "codec_name=aac|sample_rate=48000|channels=2")) << streams;
        // No partly written file may be left beside the finished video.
        for (const auto& e : fs::directory_iterator(dir.path())) {
            EXPECT_FALSE(contains(e.path().filename().string(), ".part")) << e.path();
        }
    }
}

namespace {

// Brightness of the rows 3k + 1 over that of rows 3k in a frame of the video:
// at 1,200 rows the CRT look has 3 rows a scanline, the middle one brightest.
double middleRowsOverEdgeRows(const fs::path& video, int frame) {
    // The frame number counts from 0. The backslash keeps the comma from ending the filter, and
    // the single quotes keep the shell away from the brackets.
    const std::string decode = "ffmpeg -v error -i " + video.string() + " -vf 'select=eq(n\\," +
                               std::to_string(frame) +
                               ")' -vsync 0 -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
    FILE* pipe = popen(decode.c_str(), "r");
    // 0 stands for a failure here and below; it lies outside both ranges the test accepts, so a
    // failed decode cannot pass.
    if (!pipe) {
        return 0;
    }
    std::vector<uint8_t> rgb(std::size_t{1600} * 1200 * 3);
    const std::size_t got = fread(rgb.data(), 1, rgb.size(), pipe);
    pclose(pipe);
    // One whole picture is 5,760,000 bytes; fewer mean that the frame is not there or was cut
    // short.
    if (got != rgb.size()) {
        return 0;
    }
    double middle = 0, edge = 0;
    for (std::size_t y = 0; y < 1200; ++y) {
        // Rows 3k + 2 add their sum to itself, and it is lost with the row. The other two kinds
        // have 400 rows each, so the ratio of their sums is that of their averages.
        double sum = 0;
        for (std::size_t i = 0; i < 1600 * 3; ++i) {
            sum += rgb[y * 1600 * 3 + i];
        }
        (y % 3 == 1 ? middle : y % 3 == 0 ? edge : sum) += sum;
    }
    // A black picture gives 0 instead of a division by zero.
    return edge > 0 ? middle / edge : 0;
}

} // namespace

TEST(CaptureVideo, WithCrtHasTheScanlinesOfTheLiveLook) {
    if (capture::FfmpegProcess::findOnPath("ffmpeg").empty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    TempDir dir;
    // Indexed by the flag crt: 0 for the plain picture, 1 for the CRT look.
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
        // Frame 11 is the last of the twelve.
        ratio[crt] = middleRowsOverEdgeRows(out / "show.mp4", 11);
    }
    // Without the look both kinds of row are equally bright, give or take 3 percent for the lossy
    // encoding. With it the middle rows must lead by more than 8 percent, so the two results
    // cannot overlap.
    EXPECT_NEAR(ratio[0], 1.0, 0.03);
    EXPECT_GT(ratio[1], 1.08);
}
