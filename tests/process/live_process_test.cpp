// SPDX-License-Identifier: GPL-2.0-or-later
// The live host as a user meets it with no display at all, and with one
// for a start-up that fails.
#include "tests/support/child_process.h"
#include "tests/support/live_stand_in.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const Environment NO_DISPLAY{{"DISPLAY", std::nullopt},
                             {"WAYLAND_DISPLAY", std::nullopt},
                             {"SDL_VIDEODRIVER", std::nullopt}};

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

// A desktop session has a display set, and with it the libraries the window
// and the sound bring along (D-Bus among them): none of it may change the
// show's own exit status, in the sanitizer build too.
using LiveProcessWithADisplay = LiveStandInTest;

TEST_F(LiveProcessWithADisplay, AStartThatFailsKeepsTheShowsOwnLineAndExitStatus) {
    const struct {
        const char* name;
        bool font;
        std::vector<std::string> arguments;
        int status;
        std::string line;
    } cases[] = {
        {"no font", false, {"--data", "."}, 2, "Font file not found\n"},
        {"too little memory", true, {"--dos-memory", "128"}, 1, "Bad luck! Not enough memory.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.font) {
            std::filesystem::copy_file(std::string(SOURCE_DIR) + "/tests/fixtures/small.fnt",
                                       dir.path() / "8x8.fnt");
        }
        std::vector<std::string> argv{SHOW_BINARY};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        ChildProcess child(argv, {{"DISPLAY", xvfb_->display()}, {"WAYLAND_DISPLAY", std::nullopt}},
                           (dir.path() / "output.txt").string());
        EXPECT_EQ(child.wait(60s), std::optional<int>(c.status)) << child.output();
        EXPECT_EQ(child.output().rfind(c.line, 0), 0u) << child.output();
    }
}
