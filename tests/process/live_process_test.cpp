// SPDX-License-Identifier: GPL-2.0-or-later
// The live host as a user meets it with no display at all.
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const Environment NO_DISPLAY{{"DISPLAY", std::nullopt},
                             {"WAYLAND_DISPLAY", std::nullopt},
                             {"SDL_VIDEODRIVER", std::nullopt},
                             {"ASAN_OPTIONS", "detect_leaks=0"}};

} // namespace

TEST(LiveProcess, WithoutADisplayOneLineSaysSoAndTheShowEndsInOrderWithItsOwnCode) {
    // The show itself, and the stand-in that waits frame after frame until
    // Esc: both end, the stand-in after the one Esc the host gave it, and
    // the host prints one line.
    const std::string line =
        "show: no display to show the picture on (set DISPLAY or WAYLAND_DISPLAY)\n";
    const struct {
        const char* program;
        std::string output;
    } runs[] = {{SHOW_BINARY, line}, {LIVE_STAND_IN, line + "stand-in: 1 key events\n"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.program);
        TempDir dir;
        std::filesystem::copy_file(std::string(SOURCE_DIR) + "/tests/fixtures/small.fnt",
                                   dir.path() / "8x8.fnt");
        ChildProcess child({run.program}, NO_DISPLAY, (dir.path() / "output.txt").string());
        EXPECT_EQ(child.wait(60s), std::optional<int>(69));
        EXPECT_EQ(child.output(), run.output);
    }
}

TEST(LiveProcess, AStartThatFailsNeedsNoDisplayAndPrintsOnlyTheShowsLine) {
    TempDir dir;
    ChildProcess child({SHOW_BINARY, "--data", dir.path().string()}, NO_DISPLAY,
                       (dir.path() / "output.txt").string());
    EXPECT_EQ(child.wait(60s), std::optional<int>(2));
    EXPECT_EQ(child.output(), "Font file not found\nshow: no 8x8.fnt in " +
                                  std::filesystem::canonical(dir.path()).string() +
                                  " (--data DIR names the folder that holds it)\n");
}
