// SPDX-License-Identifier: GPL-2.0-or-later
// The live host in a real window on a private X server, with SDL's dummy
// audio driver, running the live stand-in (tests/support/live_stand_in.cpp)
// in the show's place.
#include "tests/support/child_process.h"
#include "tests/support/live_stand_in.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

class LiveShowWindow : public LiveStandInTest {
  protected:
    std::unique_ptr<ChildProcess> start(std::vector<std::string> args,
                                        std::optional<std::string> renderer = std::nullopt,
                                        std::optional<std::string> frames = std::nullopt) {
        return LiveStandInTest::start(
            args, {{"SDL_RENDER_DRIVER", renderer}, {"LIVE_STAND_IN_FRAMES", frames}});
    }

    // The window's size, or (0, 0) when it is gone.
    std::pair<int, int> sizeOf(Window w) {
        int width = 0, height = 0;
        client_->size(w, width, height);
        return {width, height};
    }
};

class LiveShowPresenters : public LiveShowWindow,
                           public ::testing::WithParamInterface<Presenting> {};

TEST_P(LiveShowPresenters, PictureFillsTheLargestFittingWindowAndEscEndsTheShowWithZero) {
    auto child = start({"--no-midi-device"}, GetParam().renderer);
    const Window w = waitForPicture(*child);
    ASSERT_NE(w, 0u) << "no picture appeared; the program said:\n" << child->output();

    // 1280x1024 holds 320x240 four times over: 1280x960.
    EXPECT_EQ(sizeOf(w), std::pair(1280, 960));
    // Rows 0-99 of 200 fill the top 480 rows, 170-199 the last 144.
    EXPECT_EQ(client_->pixel(w, 8, 8), STAND_IN_TOP);
    EXPECT_EQ(client_->pixel(w, 1270, 470), STAND_IN_TOP);
    EXPECT_EQ(client_->pixel(w, 8, 830), STAND_IN_BOTTOM);
    EXPECT_EQ(client_->pixel(w, 1270, 955), STAND_IN_BOTTOM);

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
    EXPECT_EQ(sizeOf(w), std::pair(640, 480));

    client_->askToClose(w);
    EXPECT_EQ(child->wait(20s), std::optional<int>(0)) << child->output();
    // The Esc that closing sends is all the show heard; and whatever this
    // machine lacks (a sequencer, a sound card) got one line each at most.
    const std::string out = child->output();
    EXPECT_NE(out.find("stand-in: 1 key events\n"), std::string::npos) << out;
    std::istringstream lines(out);
    int told = 0;
    for (std::string line; std::getline(lines, line);) {
        told += line.rfind("show: ", 0) == 0;
    }
    EXPECT_LE(told, 2) << out;
}

// The desktop entry's StartupWMClass, read as a desktop reads it.
std::string startupWmClass() {
    std::ifstream entry(std::string(SOURCE_DIR) + "/dist/folded-realm.desktop");
    const std::string key = "StartupWMClass=";
    for (std::string line; std::getline(entry, line);) {
        if (line.rfind(key, 0) == 0) {
            return line.substr(key.size());
        }
    }
    return {};
}

TEST_F(LiveShowWindow, TheWindowNamesItsDesktopEntryAndShowsItsIcon) {
    auto child = start({"--no-midi-device"});
    const Window w = waitForPicture(*child);
    ASSERT_NE(w, 0u) << child->output();

    // WM_CLASS is the class the desktop entry names, so task bars tie the two.
    XClassHint hint{};
    ASSERT_NE(XGetClassHint(client_->display(), w, &hint), 0);
    const std::string name = hint.res_name ? hint.res_name : "";
    const std::string windowClass = hint.res_class ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    EXPECT_FALSE(startupWmClass().empty()) << "the desktop entry has no StartupWMClass";
    EXPECT_EQ(windowClass, startupWmClass());
    EXPECT_EQ(name, startupWmClass());

    // _NET_WM_ICON holds the entry's own picture: its size, then its pixels.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    const std::string iconFile = std::string(SOURCE_DIR) + "/dist/folded-realm.png";
    ASSERT_NE(png_image_begin_read_from_file(&png, iconFile.c_str()), 0);
    png.format = PNG_FORMAT_ARGB;
    std::vector<uint8_t> argb(PNG_IMAGE_SIZE(png));
    ASSERT_NE(png_image_finish_read(&png, nullptr, argb.data(), 0, nullptr), 0);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom icon = XInternAtom(client_->display(), "_NET_WM_ICON", False);
    ASSERT_EQ(XGetWindowProperty(client_->display(), w, icon, 0, 1 << 20, False, AnyPropertyType,
                                 &type, &format, &items, &after, &data),
              Success);
    ASSERT_NE(data, nullptr) << "no _NET_WM_ICON";
    const auto* values = reinterpret_cast<const unsigned long*>(data); // 32 bits in each long
    ASSERT_GE(items, 2u);
    EXPECT_EQ(values[0], png.width);
    EXPECT_EQ(values[1], png.height);
    ASSERT_EQ(items, 2 + std::size_t(png.width) * png.height);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < std::size_t(png.width) * png.height; ++i) {
        const uint8_t* p = &argb[i * 4];
        const unsigned long pixel =
            (unsigned long)p[0] << 24 | (unsigned long)p[1] << 16 | p[2] << 8 | p[3];
        differing += (values[2 + i] & 0xFFFFFFFF) != pixel;
    }
    XFree(data);
    EXPECT_EQ(differing, 0u);

    client_->pressAndRelease(w, XK_Escape);
    EXPECT_EQ(child->wait(20s), std::optional<int>(0)) << child->output();
}

TEST_F(LiveShowWindow, AScaleTooLargeForTheDesktopIsTheLargestThatFitsWithOneLine) {
    // 1600x1200 would stand out of the 1280x1024 screen at both ends.
    auto child = start({"--scale", "5", "--no-midi-device"});
    const Window w = waitForPicture(*child);
    ASSERT_NE(w, 0u) << child->output();
    EXPECT_EQ(sizeOf(w), std::pair(1280, 960));
    client_->pressAndRelease(w, XK_Escape);
    EXPECT_EQ(child->wait(20s), std::optional<int>(0)) << child->output();
    EXPECT_NE(child->output().find("show: --scale 5 makes a 1600x1200 window, larger than the "
                                   "desktop's 1280x1024; scale 4 instead\n"),
              std::string::npos)
        << child->output();
}

TEST_F(LiveShowWindow, SquarePixelsShow320x200InWholeMultiples) {
    // 1280x1024 holds 320x200 four times over (five rows of it would not fit across).
    auto child = start({"--aspect", "square", "--no-midi-device"});
    const Window w = waitForPicture(*child);
    ASSERT_NE(w, 0u) << child->output();
    EXPECT_EQ(sizeOf(w), std::pair(1280, 800));
    // Each source row is exactly four window rows: rows 0-99 are 0-399.
    EXPECT_EQ(client_->pixel(w, 8, 399), STAND_IN_TOP);
    EXPECT_NE(client_->pixel(w, 8, 400), STAND_IN_TOP);
    EXPECT_EQ(client_->pixel(w, 8, 799), STAND_IN_BOTTOM);
    client_->pressAndRelease(w, XK_Escape);
    EXPECT_EQ(child->wait(20s), std::optional<int>(0)) << child->output();
}

TEST_F(LiveShowWindow, LoopStartsTheShowAgainUntilEsc) {
    // A show of 20 frames that ends by itself; each run tells its key events.
    auto child = start({"--loop", "--no-midi-device"}, std::nullopt, "20");
    auto runs = [&] {
        const std::string out = child->output();
        return std::count(out.begin(), out.end(), '\n');
    };
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < until && child->running() && runs() < 3) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_GE(runs(), 3) << child->output();
    // Esc to whichever run's window is up (one may close as it is sent).
    const auto escUntil = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < escUntil && child->running()) {
        if (const Window w = waitForPicture(*child)) {
            client_->pressAndRelease(w, XK_Escape);
        }
        std::this_thread::sleep_for(300ms);
    }
    EXPECT_EQ(child->wait(1s), std::optional<int>(0)) << child->output();
    // The run that heard the Esc was the last.
    const std::string out = child->output();
    EXPECT_TRUE(out.ends_with("stand-in: 1 key events\n")) << out;
    EXPECT_EQ(out.find("stand-in: 1 key events\n"), out.rfind("stand-in: 1 key events\n")) << out;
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
    EXPECT_NE(child->output().find("stand-in: 3 key events\n"), std::string::npos)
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
            middle == STAND_IN_TOP) {
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(left, (Rgb{0, 0, 0}));
    EXPECT_EQ(middle, STAND_IN_TOP);
    EXPECT_EQ(client_->pixel(w, 330, 100), STAND_IN_TOP); // the area starts at x = 320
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
    EXPECT_TRUE(waitFor(Xvfb::SCREEN_WIDTH, Xvfb::SCREEN_HEIGHT, 8, 40, STAND_IN_TOP));
    XWindowAttributes where{};
    XGetWindowAttributes(client_->display(), w, &where);
    Window child_ = 0;
    int x = -1, y = -1;
    XTranslateCoordinates(client_->display(), w, DefaultRootWindow(client_->display()), 0, 0, &x,
                          &y, &child_);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(client_->pixel(w, 8, 8), (Rgb{0, 0, 0}));
    EXPECT_EQ(client_->pixel(w, 1270, 985), STAND_IN_BOTTOM);
    EXPECT_EQ(client_->pixel(w, 1270, 1015), (Rgb{0, 0, 0}));

    // Alt+Enter: back to the 640x480 window, the picture whole inside it.
    client_->key(w, XK_Alt_L, true);
    client_->pressAndRelease(w, XK_Return);
    client_->key(w, XK_Alt_L, false);
    EXPECT_TRUE(waitFor(640, 480, 630, 470, STAND_IN_BOTTOM));
    EXPECT_EQ(client_->pixel(w, 8, 8), STAND_IN_TOP);

    client_->pressAndRelease(w, XK_Escape);
    EXPECT_EQ(child->wait(20s), std::optional<int>(0)) << child->output();
}

} // namespace
