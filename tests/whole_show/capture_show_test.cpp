// SPDX-License-Identifier: GPL-2.0-or-later
// The real show through the capture host: Esc early, two runs alike, and no
// font.
#include "host/capture/capture_host.h"
#include "show/show.h"
#include "tests/support/capture_files.h"
#include "tests/support/show_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace host;

namespace fs = std::filesystem;

TEST(CaptureShow, EscEarlyEndsTheShowAfterThatFrameWithExitCodeZero) {
    TempDir dir;
    app::Options noAudio;
    noAudio.noAudio = true;
    ASSERT_EQ(captureShow(dir, noAudio, "", "whole"), EXIT_SHOW_DONE);
    const CaptureJson whole = readCaptureJson(dir.path() / "whole");
    // Esc is seen by frame 3's poll; the opening's reveal stops right after.
    EXPECT_EQ(captureShow(dir, {}, "3:01", "esc"), EXIT_SHOW_DONE);
    const CaptureJson esc = readCaptureJson(dir.path() / "esc");
    EXPECT_EQ(esc.numbers.at("exitCode"), 0u);
    EXPECT_EQ(esc.numbers.at("frames"), 4u);
    for (const auto* j : {&whole, &esc}) {
        const std::string folder = j == &whole ? "whole" : "esc";
        EXPECT_EQ(j->frameTicks.size(), j->numbers.at("frames")) << folder;
        EXPECT_EQ(fs::file_size(dir.path() / folder / "frames.raw"),
                  j->numbers.at("frames") * 64000)
            << folder;
        EXPECT_EQ(fs::file_size(dir.path() / folder / "palettes.raw"),
                  j->numbers.at("frames") * 768)
            << folder;
    }
    // Four frames of two ticks; the sounds end where a ninth tick would
    // begin: 9 x 19,886 x 48,000 / 1,193,182 = 7,199.9 samples (6,614.9 at
    // 44.1 kHz).
    EXPECT_EQ(esc.numbers.at("ticks"), 8u);
    EXPECT_EQ(fs::file_size(dir.path() / "esc" / "audio.wav"), 44u + 4 * 7199);
    EXPECT_EQ(parseVgm(readBytes(dir.path() / "esc" / "opl.vgm")).totalSamples, 6614u);
    EXPECT_EQ(parseMidi(readBytes(dir.path() / "esc" / "midi.mid")).events.back().time, 8u);
}

TEST(CaptureShow, TwoRunsOfTheShowAreByteIdentical) {
    TempDir dir;
    ASSERT_EQ(captureShow(dir, {}, "30:39,60:01", "a"), EXIT_SHOW_DONE);
    ASSERT_EQ(captureShow(dir, {}, "30:39,60:01", "b"), EXIT_SHOW_DONE);
    for (const char* name :
         {"frames.raw", "palettes.raw", "capture.json", "audio.wav", "opl.vgm", "midi.mid"}) {
        EXPECT_TRUE(readBytes(dir.path() / "a" / name) == readBytes(dir.path() / "b" / name))
            << name;
    }
}

TEST(CaptureShow, WithoutTheFontTheCaptureCarriesTheShowsExitCodeAndWritesNothing) {
    TempDir dir;
    app::Options options;
    options.captureDir = (dir.path() / "out").string();
    fs::create_directories(options.captureDir);
    EXPECT_EQ(capture::runCapture(options, showMain), EXIT_NO_FONT);
    EXPECT_TRUE(fs::is_empty(options.captureDir));
}
