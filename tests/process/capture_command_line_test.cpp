// SPDX-License-Identifier: GPL-2.0-or-later
// The capture as a user runs it from the command line: a bad key script, an
// output it cannot write, a video without ffmpeg.
#include "host/app/exit_codes.h"
#include "tests/support/run_show.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace host;

namespace fs = std::filesystem;

namespace {

// The show's own font once it is there, else the small test font.
void copyFont(const TempDir& dir) {
    const fs::path shipped = fs::path(SOURCE_DIR) / "data" / "8x8.fnt";
    fs::copy_file(fs::exists(shipped) ? shipped : fs::path(SOURCE_DIR) / "tests/fixtures/small.fnt",
                  dir.path() / "8x8.fnt");
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(CaptureCommandLine, BadKeyScriptIsAUsageErrorNamingTheItem) {
    TempDir dir;
    copyFont(dir);
    fs::create_directories(dir.path() / "out");
    for (const char* keys : {"5:zz", "5", "x:01", "5:100", "1:01,,2:02", "-1:01"}) {
        const ShowRun r = runShow(std::string("--capture out --keys '") + keys + "'");
        EXPECT_EQ(r.status, app::EXIT_USAGE) << keys;
        EXPECT_TRUE(contains(r.output, "--keys")) << r.output;
    }
    const ShowRun r = runShow("--capture out --keys 10:39,5:zz,20:01");
    EXPECT_TRUE(contains(r.output, "\"5:zz\"")) << r.output;
    EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
}

TEST(CaptureCommandLine, UnwritableOutputExitsWithItsOwnCodeAndSaysWhy) {
    TempDir dir;
    copyFont(dir);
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
    const ShowRun r = runShow("--capture out --video show.mp4", "PATH=/nonexistent");
    EXPECT_EQ(r.status, app::EXIT_OUTPUT_FAILED);
    EXPECT_TRUE(contains(r.output, "ffmpeg")) << r.output;
    EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
    EXPECT_FALSE(fs::exists(dir.path() / "show.mp4"));
}
