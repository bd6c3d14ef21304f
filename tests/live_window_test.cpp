// SPDX-License-Identifier: GPL-2.0-or-later
// The live host in a real window on a private X server, with SDL's dummy
// audio driver, running the stand-in program (tests/support/live_standin.cpp)
// in the show's place.
#include "tests/support/child_process.h"
#include "tests/support/standin_window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_display.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sstream>

namespace {

using namespace std::chrono_literals;

constexpr const char* TITLE = STANDIN_TITLE;
// The stand-in's top half is DAC (63, 0, 0), its bottom rows (32, 63, 0).
constexpr Rgb TOP_COLOUR = STANDIN_TOP_COLOUR;
constexpr Rgb BOTTOM_COLOUR{130, 255, 0};

class LiveShowWindow : public PrivateDisplayTest {
  protected:
    std::unique_ptr<ChildProcess> start(std::vector<std::string> args,
                                        std::optional<std::string> renderer = std::nullopt) {
        args.insert(args.begin(), LIVE_STANDIN);
        return std::make_unique<ChildProcess>(args,
                                              std::map<std::string, std::optional<std::string>>{
                                                  {"DISPLAY", xvfb_->display()},
                                                  {"WAYLAND_DISPLAY", std::nullopt},
                                                  {"SDL_VIDEODRIVER", std::nullopt},
                                                  {"SDL_AUDIODRIVER", "dummy"},
                                                  {"SDL_RENDER_DRIVER", renderer},
                                                  {"LIVE_STANDIN_FRAMES", std::nullopt}},
                                              (dir_.path() / "output.txt").string());
    }

    // Waits until the stand-in's picture is on screen in its window.
    Window waitForPicture(ChildProcess& child) { return waitForStandinPicture(*client_, child); }

    TempDir dir_;
};

struct Presenting {
    const char* name;
    std::optional<std::string> renderer;
};

void PrintTo(const Presenting& p, std::ostream* os) {
    *os << p.name;
}

class LiveShowPresenters : public LiveShowWindow,
                           public ::testing::WithParamInterface<Presenting> {};

TEST_P(LiveShowPresenters, PictureFillsTheLargestFittingWindowAndEscEndsTheShowWithZero) {
    auto child = start({"--no-midi-device"}, GetParam().renderer);
    const Window w = waitForPicture(*child);
    ASSERT_NE(w, 0u) << "no picture appeared; the program said:\n" << child->output();

    // 1280x1024 holds 320x240 four times over: 1280x960.
    int width = 0, height = 0;
    ASSERT_TRUE(client_->size(w, width, height));
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 960);
    // Rows 0-99 of 200 fill the top 480 rows, 170-199 the last 144.
    EXPECT_EQ(client_->pixel(w, 8, 8), TOP_COLOUR);
    EXPECT_EQ(client_->pixel(w, 1270, 470), TOP_COLOUR);
    EXPECT_EQ(client_->pixel(w, 8, 830), BOTTOM_COLOUR);
    EXPECT_EQ(client_->pixel(w, 1270, 955), BOTTOM_COLOUR);

    client_->pressAndRelease(w, XK_Escape);
    EXPECT_EQ(child->wait(20s), std::optional<int>(0)) << child->output();
}

INSTANTIATE_TEST_SUITE_P(Ways, LiveShowPresenters,
                         ::testing::Values(Presenting{"WindowSurface", std::nullopt},
                                           Presenting{"SoftwareRenderer", "software"},
                                           Presenting{"OpenGl", "opengl"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveShowWindow, ClosingTheWindowEndsTheShowInOrderWithZero) {
    auto child = start({"--scale", "2"});
    const Window w = waitForPicture(*child);
    ASSERT_NE(w, 0u) << child->output();
    int width = 0, height = 0;
    ASSERT_TRUE(client_->size(w, width, height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    client_->askToClose(w);
    EXPECT_EQ(child->wait(20s), std::optional<int>(0)) << child->output();
    // The Esc that closing sends is all the show heard; and whatever this
    // machine lacks (a sequencer, a sound card) got one line each at most.
    const std::string out = child->output();
    EXPECT_NE(out.find("standin: 1 key events\n"), std::string::npos) << out;
    std::istringstream lines(out);
    int told = 0;
    for (std::string line; std::getline(lines, line);) {
        told += line.rfind("show: ", 0) == 0;
    }
    EXPECT_LE(told, 2) << out;
}

TEST_F(LiveShowWindow, AScaleTooLargeForTheDesktopIsTheLargestThatFitsWithOneLine) {
    // 1600x1200 would stand out of the 1280x1024 screen at both ends.
    auto child = start({"--scale", "5", "--no-midi-device"});
    const Window w = waitForPicture(*child);
    ASSERT_NE(w, 0u) << child->output();
    int width = 0, height = 0;
    ASSERT_TRUE(client_->size(w, width, height));
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 960);
    client_->pressAndRelease(w, XK_Escape);
    EXPECT_EQ(child->wait(20s), std::optional<int>(0)) << child->output();
    EXPECT_NE(child->output().find("show: --scale 5 makes a 1600x1200 window, larger than the "
                                   "desktop's 1280x1024; scale 4 instead\n"),
              std::string::npos)
        << child->output();
}

TEST_F(LiveShowWindow, KeysReachTheShowAsScanCodesButAltEnterDoesNot) {
    auto child = start({"--no-midi-device"});
    const Window w = waitForPicture(*child);
    ASSERT_NE(w, 0u) << child->output();
    client_->key(w, XK_Alt_L, true);
    client_->pressAndRelease(w, XK_Return);
    client_->key(w, XK_Alt_L, false);
    client_->pressAndRelease(w, XK_a); // two events: make and break
    client_->pressAndRelease(w, XK_Escape);
    EXPECT_EQ(child->wait(20s), std::optional<int>(0)) << child->output();
    // One byte a frame, oldest first: A, A released, Esc; Esc's release
    // comes after the show stopped.
    EXPECT_NE(child->output().find("standin: 3 key events\n"), std::string::npos)
        << child->output();
}

TEST_F(LiveShowWindow, TerminationEndsTheShowInOrderAndTellsBySignal) {
    auto child = start({"--no-midi-device"});
    ASSERT_NE(waitForPicture(*child), 0u) << child->output();
    kill(child->pid(), SIGTERM);
    EXPECT_EQ(child->wait(20s), std::optional<int>(128 + SIGTERM)) << child->output();
}

TEST_F(LiveShowWindow, ResizedWindowKeepsTheShapeWithBlackBorders) {
    auto child = start({"--no-midi-device", "--scale", "2"});
    Window w = waitForPicture(*child);
    ASSERT_NE(w, 0u) << child->output();
    // Twice as wide as 4:3 wants: the picture is the middle half.
    XResizeWindow(client_->display(), w, 1280, 480);
    XFlush(client_->display());
    const auto until = std::chrono::steady_clock::now() + 20s;
    std::optional<Rgb> left, middle;
    while (std::chrono::steady_clock::now() < until) {
        left = client_->pixel(w, 100, 100);
        middle = client_->pixel(w, 640, 100);
        int width = 0, height = 0;
        if (client_->size(w, width, height) && width == 1280 && left == Rgb{0, 0, 0} &&
            middle == TOP_COLOUR) {
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(left, (Rgb{0, 0, 0}));
    EXPECT_EQ(middle, TOP_COLOUR);
    EXPECT_EQ(client_->pixel(w, 330, 100), TOP_COLOUR); // the area starts at x = 320
    client_->pressAndRelease(w, XK_Escape);
    EXPECT_EQ(child->wait(20s), std::optional<int>(0)) << child->output();
}

TEST_F(LiveShowWindow, FullScreenWithoutAWindowManagerFillsTheScreenAndLeavesItWhole) {
    // Xvfb has no window manager: nobody but the host answers the request.
    auto child = start({"--no-midi-device", "--fullscreen", "--scale", "2"});
    const Window w = waitForPicture(*child);
    ASSERT_NE(w, 0u) << child->output();
    auto waitFor = [&](int wantWidth, int wantHeight, int x, int y, Rgb colour) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until) {
            int width = 0, height = 0;
            if (client_->size(w, width, height) && width == wantWidth && height == wantHeight &&
                client_->pixel(w, x, y) == colour) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    };
    // The screen, 1280x1024: the picture 1280x960 between two 32-row bands.
    EXPECT_TRUE(waitFor(Xvfb::SCREEN_WIDTH, Xvfb::SCREEN_HEIGHT, 8, 40, TOP_COLOUR));
    XWindowAttributes where{};
    XGetWindowAttributes(client_->display(), w, &where);
    Window child_ = 0;
    int x = -1, y = -1;
    XTranslateCoordinates(client_->display(), w, DefaultRootWindow(client_->display()), 0, 0, &x,
                          &y, &child_);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(client_->pixel(w, 8, 8), (Rgb{0, 0, 0}));
    EXPECT_EQ(client_->pixel(w, 1270, 985), BOTTOM_COLOUR);
    EXPECT_EQ(client_->pixel(w, 1270, 1015), (Rgb{0, 0, 0}));

    // Alt+Enter: back to the 640x480 window, the picture whole inside it.
    client_->key(w, XK_Alt_L, true);
    client_->pressAndRelease(w, XK_Return);
    client_->key(w, XK_Alt_L, false);
    EXPECT_TRUE(waitFor(640, 480, 630, 470, BOTTOM_COLOUR));
    EXPECT_EQ(client_->pixel(w, 8, 8), TOP_COLOUR);

    client_->pressAndRelease(w, XK_Escape);
    EXPECT_EQ(child->wait(20s), std::optional<int>(0)) << child->output();
}

} // namespace
