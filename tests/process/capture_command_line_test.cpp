// SPDX-License-Identifier: GPL-2.0-or-later
// The capture as a user runs it from the command line: a bad key script, an
// output it cannot write, a video without ffmpeg.
#include "host/app/exit_codes.h"
#include "tests/support/child_process.h"
#include "tests/support/shipped_font.h"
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

TEST(CaptureCommandLine, BadKeyScriptIsAUsageErrorNamingTheItem) {
    TempDir dir;
    copyShippedFont(dir.path());
    // The output directory exists, so a failing run cannot be put down to a missing one.
    fs::create_directories(dir.path() / "out");
    // In turn: a code that is not hexadecimal, no colon, a frame that is not a number, a code
    // above FFh, an empty item between commas, and a negative frame.
    for (const char* keys : {"5:zz", "5", "x:01", "5:100", "1:01,,2:02", "-1:01"}) {
        const ProgramRun r = runProgram({SHOW_BINARY, "--capture", "out", "--keys", keys});
        EXPECT_EQ(r.status, app::EXIT_USAGE) << keys;
        EXPECT_TRUE(contains(r.errors, "--keys")) << r.errors;
    }
    // The bad item stands between two good ones, so the message has to pick it out rather than
    // just name the first or last.
    const ProgramRun r =
        runProgram({SHOW_BINARY, "--capture", "out", "--keys", "10:39,5:zz,20:01"});
    EXPECT_TRUE(contains(r.errors, "\"5:zz\"")) << r.errors;
    // Checked after all the runs: a refused script must leave nothing behind in the output
    // directory.
    EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
}

TEST(CaptureCommandLine, UnwritableOutputExitsWithItsOwnCodeAndSaysWhy) {
    TempDir dir;
    copyShippedFont(dir.path());
    // The capture does not create the directory it is given; a missing one is an error.
    const ProgramRun missing = runProgram({SHOW_BINARY, "--capture", "missing"});
    EXPECT_EQ(missing.status, app::EXIT_OUTPUT_FAILED);
    EXPECT_TRUE(contains(missing.errors, "missing: No such file or directory")) << missing.errors;
    // A plain file under the given name makes the path exist without being a directory, which must
    // give the same exit code with a different reason.
    dir.write("file", {0});
    const ProgramRun file = runProgram({SHOW_BINARY, "--capture", "file"});
    EXPECT_EQ(file.status, app::EXIT_OUTPUT_FAILED);
    EXPECT_TRUE(contains(file.errors, "Not a directory")) << file.errors;
}

TEST(CaptureCommandLine, VideoWithoutFfmpegFailsBeforeAnyWork) {
    TempDir dir;
    copyShippedFont(dir.path());
    fs::create_directories(dir.path() / "out");
    // With PATH pointing at a directory that does not exist, ffmpeg is not found even on a machine
    // that has it installed.
    const ProgramRun r = runProgram({SHOW_BINARY, "--capture", "out", "--video", "show.mp4"},
                                    {{"PATH", "/nonexistent"}});
    EXPECT_EQ(r.status, app::EXIT_OUTPUT_FAILED);
    EXPECT_TRUE(contains(r.errors, "ffmpeg")) << r.errors;
    // The lookup has to come before the first frame is written: a late failure would leave
    // captured files here or a partial video.
    EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
    EXPECT_FALSE(fs::exists(dir.path() / "show.mp4"));
}
