// SPDX-License-Identifier: GPL-2.0-or-later
// Watching the show in its window: the CRT look (by --crt and by Ctrl+F6),
// Pause, Ctrl+F7's mute and Ctrl+F5's screenshots, on a private X server with
// the live stand-in in the show's place. None of these keys may reach the
// show.
#include "host/picture/crt_look.h"
#include "host/picture/dac_colours.h"
#include "host/picture/screen_shape.h"
#include "tests/support/child_process.h"
#include "tests/support/live_stand_in.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace host;

namespace {

using namespace std::chrono_literals;

// The stand-in's top half is DAC (63, 0, 0); its band of (0, 0, 63) covers
// source rows 150-169 and moves right 4 pixels a frame.
constexpr int BAND_ROW = 160;

class LiveWatching : public LiveStandInTest {
  protected:
    // Hides the base class's start, so the tests here give only what differs: arguments, renderer
    // and timing.
    std::unique_ptr<ChildProcess> start(std::vector<std::string> args,
                                        std::optional<std::string> renderer = std::nullopt,
                                        std::optional<std::string> timing = std::nullopt) {
        args.insert(args.begin(), "--no-midi-device");
        return LiveStandInTest::start(args, {{"SDL_RENDER_DRIVER", renderer},
                                             {"XDG_PICTURES_DIR", picturesDir_},
                                             {"SHOW_TIMING", timing}});
    }

    // The stand-in's window once something red fills its top: with the CRT
    // look the red is less than full.
    Window waitForWindow(ChildProcess& child) {
        return waitForPicture(child,
                              [](const Rgb& p) { return p.r > 100 && p.g < 40 && p.b < 40; });
    }

    // One column of the window as the screen shows it.
    std::vector<Rgb> column(Window w, int x, int height) {
        // An empty result tells the caller that no image came; measure then returns zeros, and the
        // scanline test stops at its size check.
        std::vector<Rgb> out;
        XImage* image =
            XGetImage(client_->display(), w, x, 0, 1, unsigned(height), AllPlanes, ZPixmap);
        if (!image) {
            return out;
        }
        for (int y = 0; y < height; ++y) {
            // The masks take a pixel as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
            const unsigned long p = XGetPixel(image, 0, y);
            out.push_back(Rgb{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)});
        }
        XDestroyImage(image);
        return out;
    }

    // Where the band starts on its row, in window pixels; -1 when not seen.
    int bandAt(Window w) {
        int width = 0, height = 0;
        client_->size(w, width, height);
        // Source row 160 of 200 becomes window row 770 at height 960: 160 * 960 / 200 is 768, and
        // the 2 more rows step inside that source row, which is 4.8 rows high there.
        XImage* image = XGetImage(client_->display(), w, 0, (BAND_ROW * height) / 200 + 2,
                                  unsigned(width), 1, AllPlanes, ZPixmap);
        if (!image) {
            return -1;
        }
        int at = -1;
        for (int x = 0; x < width && at < 0; ++x) {
            const unsigned long p = XGetPixel(image, x, 0);
            // Much blue with little red tells the band from the red and green parts of the
            // picture. The loop ends at the first match, so the result is the leftmost such
            // column.
            if ((p & 0xFF) > 128 && (p >> 16 & 0xFF) < 64) {
                at = x;
            }
        }
        XDestroyImage(image);
        return at;
    }

    // The key goes down and up while Control is held; Control is released last, so that the press
    // counts as the combination and later keys come without it.
    void ctrlWith(Window w, KeySym key) {
        client_->key(w, XK_Control_L, true);
        client_->pressAndRelease(w, key);
        client_->key(w, XK_Control_L, false);
    }

    void endWithEsc(Window w, ChildProcess& child) {
        client_->pressAndRelease(w, XK_Escape);
        EXPECT_EQ(child.wait(20s), std::optional<int>(0)) << child.output();
        // Only Esc reached the show: the host's keys never do.
        EXPECT_NE(child.output().find("stand-in: 1 key events\n"), std::string::npos)
            << child.output();
    }

    // Kept in the fixture so that one test can change it between children; it stays empty in the
    // others, among them the one that relies on user-dirs.dirs.
    std::optional<std::string> picturesDir_; // XDG_PICTURES_DIR, if set
};

// The top half's red channel, row by row, at 1280x960, as the CPU draws the look.
std::vector<int> expectedRed(int height) {
    // Colour 2 fills the picture, then colour 1 covers its first half, the top 100 rows. The
    // moving band is left out, so the result can be compared with the window only above the band.
    std::vector<uint8_t> memory(picture::PICTURE_PIXELS, 2);
    std::fill(memory.begin(), memory.begin() + picture::PICTURE_PIXELS / 2, uint8_t{1});
    std::array<uint8_t, 768> dac{};
    // Each colour takes three entries: 3 is the red of colour 1, while 6 and 7 are the red and
    // green of colour 2, making (63, 0, 0) and (32, 63, 0).
    dac[3] = 63;
    dac[6] = 32;
    dac[7] = 63;
    picture::CrtLook look;
    look.resize(1280, height);
    std::vector<uint32_t> out(std::size_t(1280) * height);
    look.render(memory.data(), picture::dacColours(dac), out.data(), 1280);
    std::vector<int> red;
    for (int y = 0; y < height; ++y) {
        // Column 640 is the middle of the 1280, the same column the window test reads.
        red.push_back(int(out[std::size_t(y) * 1280 + 640] >> 16 & 0xFF));
    }
    return red;
}

// Rows whose middle lies within a fifth of a scanline of a beam's centre,
// and rows that lie as near the gap between two scanlines.
struct ScanlineRows {
    // Both are sums while measure runs and mean red values once it returns; with no rows counted
    // they stay 0.
    double beam = 0, gap = 0;
    int beamRows = 0, gapRows = 0;
};

// Averages the red of rows fromRow up to, not including, toRow, sorted by their place within a
// scanline. Rows between the two groups are left out, which keeps the means apart.
ScanlineRows measure(const std::vector<Rgb>& col, int fromRow, int toRow, int height) {
    ScanlineRows m;
    if (int(col.size()) < toRow) {
        return m; // the window went
    }
    for (int y = fromRow; y < toRow; ++y) {
        // The height holds 400 scanlines, two for each source row, and a row is judged at its
        // middle. At height 960, row 1 lies at 0.625, a beam row; row 2 at 1.042, a gap row; row 5
        // at 2.292, neither. The pattern repeats every 12 rows.
        const double s = (y + 0.5) * 400.0 / height;
        const double phase = s - std::floor(s);
        if (std::abs(phase - 0.5) < 0.2) {
            m.beam += col[std::size_t(y)].r;
            ++m.beamRows;
        } else if (phase < 0.15 || phase > 0.85) {
            m.gap += col[std::size_t(y)].r;
            ++m.gapRows;
        }
    }
    // The divisor is at least 1, so a group without rows gives 0 instead of dividing by zero.
    m.beam /= std::max(1, m.beamRows);
    m.gap /= std::max(1, m.gapRows);
    return m;
}

// Each parameter names a way of presenting, the renderer to ask for and the difference allowed
// from the processor's drawing.
class LiveWatchingPresenters : public LiveWatching,
                               public ::testing::WithParamInterface<Presenting> {};

// Compares the window with the look in two ways: by the mean contrast of beams and gaps, and row
// by row with expectedRed.
TEST_P(LiveWatchingPresenters, CrtScanlinesAreDarkerThanTheLinesTheySeparateAndColoursStay) {
    auto child = start({"--crt"}, GetParam().renderer);
    const Window w = waitForWindow(*child);
    ASSERT_NE(w, 0u) << "no picture appeared; the program said:\n" << child->output();
    int width = 0, height = 0;
    ASSERT_TRUE(client_->size(w, width, height));
    ASSERT_EQ(height, 960);
    std::this_thread::sleep_for(200ms);
    const std::vector<Rgb> col = column(w, width / 2, height);
    ASSERT_EQ(int(col.size()), height);

    // 2.4 rows a scanline: the gaps between them are measurably darker.
    const ScanlineRows m = measure(col, 0, 460, height);
    // Rows 0-459 stay clear of row 480, where the red half ends. They hold 154 beam rows and 153
    // gap rows, so these two checks mainly catch a measurement that came back empty.
    EXPECT_GT(m.beamRows, 100);
    EXPECT_GT(m.gapRows, 60);
    EXPECT_GT(m.beam - m.gap, 40.0) << "beam rows " << m.beam << ", gap rows " << m.gap;
    // The red stays red: full at the beams' middles, nothing else mixed in.
    EXPECT_GE(m.beam, 235.0);
    for (int y = 0; y < 460; ++y) {
        EXPECT_LE(col[std::size_t(y)].g, 2) << "row " << y;
        EXPECT_LE(col[std::size_t(y)].b, 2) << "row " << y;
    }
    // The same look as the processor draws it, row by row.
    const std::vector<int> expected = expectedRed(height);
    // The band begins at window row 720 (150 * 4.8) and moves, so the comparison stops short of
    // it. It does pass row 480 and so covers the change to the lower colour too.
    for (int y = 0; y < 700; ++y) {
        EXPECT_NEAR(col[std::size_t(y)].r, expected[std::size_t(y)], GetParam().tolerance)
            << "row " << y;
    }
    endWithEsc(w, *child);
}

// The window surface must match the processor's drawing exactly; the OpenGL shader may differ by 2
// levels in a row.
INSTANTIATE_TEST_SUITE_P(Ways, LiveWatchingPresenters,
                         ::testing::Values(Presenting{"WindowSurface", std::nullopt, 0},
                                           Presenting{"OpenGlShader", "opengl", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses the contrast between beam and gap rows as the switch's state: none when the look is off,
// above 40 when it is on.
TEST_P(LiveWatchingPresenters, CtrlF6TurnsTheCrtLookOnAndOffWhilePlaying) {
    auto child = start({}, GetParam().renderer);
    const Window w = waitForWindow(*child);
    ASSERT_NE(w, 0u) << child->output();
    auto scanlines = [&] {
        const ScanlineRows m = measure(column(w, 640, 960), 0, 460, 960);
        return m.beam - m.gap;
    };
    // Polls for up to 10 seconds, as the key takes effect some frames later, then measures once
    // more for the answer.
    auto waitFor = [&](bool crt) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < until && (scanlines() > 40) != crt) {
            std::this_thread::sleep_for(20ms);
        }
        return (scanlines() > 40) == crt;
    };
    // Without the look the rows measured hold one and the same red, so the two means are equal and
    // their difference is exactly 0.
    EXPECT_EQ(scanlines(), 0.0);
    ctrlWith(w, XK_F6);
    EXPECT_TRUE(waitFor(true)) << child->output();
    ctrlWith(w, XK_F6);
    EXPECT_TRUE(waitFor(false)) << child->output();
    // A column that could not be read would also measure as 0, so a real pixel confirms the flat
    // picture. Row 100 is a gap row (41.875 scanlines down), which the look would darken.
    EXPECT_EQ(client_->pixel(w, 640, 100), STAND_IN_TOP);
    endWithEsc(w, *child);
}

// The band's position stands for the show's time: it must stay put during the pause and move again
// after it.
TEST_F(LiveWatching, PauseHoldsThePictureAndTimeAndResumes) {
    auto child = start({});
    const Window w = waitForWindow(*child);
    ASSERT_NE(w, 0u) << child->output();
    client_->pressAndRelease(w, XK_Pause);
    // The pause needs a moment to take hold; reading the band earlier could catch a frame before
    // the picture stops.
    std::this_thread::sleep_for(300ms);
    const int held = bandAt(w);
    EXPECT_EQ(client_->findWindow(std::string(STAND_IN_TITLE) + " (paused)"), w);
    std::this_thread::sleep_for(700ms);
    // About 21 frames would have moved the band 84 source pixels.
    EXPECT_EQ(bandAt(w), held);
    client_->pressAndRelease(w, XK_Pause);
    const auto until = std::chrono::steady_clock::now() + 10s;
    // Any other position proves that frames are being drawn again, so there is no need to foresee
    // where the band will be.
    while (std::chrono::steady_clock::now() < until && bandAt(w) == held) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_NE(bandAt(w), held);
    EXPECT_EQ(client_->findWindow(STAND_IN_TITLE), w);
    endWithEsc(w, *child);
}

TEST_F(LiveWatching, CtrlF7MutesWhileTheShowGoesOnAndTheTitleSaysSo) {
    auto child = start({});
    const Window w = waitForWindow(*child);
    ASSERT_NE(w, 0u) << child->output();
    // Searching by title must lead back to the same window, so the host has to rename its window,
    // not open another.
    const auto titled = [&](const std::string& title) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < until && client_->findWindow(title) != w) {
            std::this_thread::sleep_for(20ms);
        }
        return client_->findWindow(title) == w;
    };
    ctrlWith(w, XK_F7);
    EXPECT_TRUE(titled(std::string(STAND_IN_TITLE) + " (muted)"));
    // The show's time goes on: the band moves.
    const int before = bandAt(w);
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until && bandAt(w) == before) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_NE(bandAt(w), before);
    // Pausing while muted shows that the two states are held apart and that the title lists both.
    client_->pressAndRelease(w, XK_Pause);
    EXPECT_TRUE(titled(std::string(STAND_IN_TITLE) + " (paused, muted)"));
    client_->pressAndRelease(w, XK_Pause);
    // The plain title returns only when both states are cleared, so this also checks that the
    // resume before it worked.
    ctrlWith(w, XK_F7);
    EXPECT_TRUE(titled(STAND_IN_TITLE));
    endWithEsc(w, *child);
}

TEST_F(LiveWatching, APauseIsNoFrameIntervalOfTheTimingReport) {
    // The third argument sets SHOW_TIMING, which brings the report; the renderer is left unset.
    auto child = start({}, std::nullopt, "1");
    const Window w = waitForWindow(*child);
    ASSERT_NE(w, 0u) << child->output();
    std::this_thread::sleep_for(300ms);
    client_->pressAndRelease(w, XK_Pause);
    // The pause is longer than the 1000 ms limit checked below, so counting it as a frame interval
    // would fail the test, while ordinary delays on a busy machine have room.
    std::this_thread::sleep_for(1500ms);
    client_->pressAndRelease(w, XK_Pause);
    std::this_thread::sleep_for(300ms);
    endWithEsc(w, *child);
    // The output is taken after the process has ended, so that a report written on the way out is
    // in it.
    const std::string out = child->output();
    const std::size_t at = out.find(" ms, longest ");
    ASSERT_NE(at, std::string::npos) << out;
    // Frames come every 33 ms; the 1.5 s the show stood still is no frame's.
    EXPECT_LT(std::stod(out.substr(at + 13)), 1000.0) << out;
}

TEST_F(LiveWatching, CtrlPPausesWithoutAPauseKeyAndF1ListsTheKeys) {
    auto child = start({});
    const Window w = waitForWindow(*child);
    ASSERT_NE(w, 0u) << child->output();
    ctrlWith(w, XK_p);
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until &&
           client_->findWindow(std::string(STAND_IN_TITLE) + " (paused)") != w) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(client_->findWindow(std::string(STAND_IN_TITLE) + " (paused)"), w);
    // The second Ctrl+P resumes the show, so F1 is pressed while it plays.
    ctrlWith(w, XK_p);
    client_->pressAndRelease(w, XK_F1);
    std::this_thread::sleep_for(300ms);
    endWithEsc(w, *child);
    const std::string out = child->output();
    EXPECT_NE(out.find("Keys in the window:\n"), std::string::npos) << out;
    // Neither reached the show: only the Esc did.
    EXPECT_NE(out.find("stand-in: 1 key events\n"), std::string::npos) << out;
}

// The show is not resumed first: a host that took in Esc only while frames go on would run into
// the 20 second limit of endWithEsc.
TEST_F(LiveWatching, EscDuringAPauseEndsTheShowAtOnce) {
    auto child = start({});
    const Window w = waitForWindow(*child);
    ASSERT_NE(w, 0u) << child->output();
    client_->pressAndRelease(w, XK_Pause);
    std::this_thread::sleep_for(200ms);
    endWithEsc(w, *child);
}

// With a colour map, pixels holds one index a pixel and colours three bytes an entry; without one,
// pixels holds RGB triples and colours is empty, which callers use to tell the two apart. The
// image struct must start zeroed for libpng.
struct Png {
    png_image image{};
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> colours;
};

// Reads a PNG as RGB, through its colour map when it has one.
bool readPng(const std::filesystem::path& path, Png& png) {
    png.image.version = PNG_IMAGE_VERSION;
    // Reads only the header, filling in the width, height and the file's own format, which the
    // next lines depend on.
    if (!png_image_begin_read_from_file(&png.image, path.c_str())) {
        return false;
    }
    const bool indexed = (png.image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    // The format asked for must be set before the buffers are sized, as the size macros work from
    // it. Both choices drop alpha and give 8-bit channels.
    png.image.format = indexed ? PNG_FORMAT_RGB_COLORMAP : PNG_FORMAT_RGB;
    png.pixels.resize(PNG_IMAGE_SIZE(png.image));
    png.colours.resize(indexed ? PNG_IMAGE_COLORMAP_SIZE(png.image) : 0);
    // A row stride of 0 means rows without padding, so pixel (x, y) is found at y * width + x,
    // times 3 for RGB.
    return png_image_finish_read(&png.image, nullptr, png.pixels.data(), 0,
                                 indexed ? png.colours.data() : nullptr) != 0;
}

TEST_F(LiveWatching, CtrlF5WritesTheFrameAndTheWindowsLookIntoThePicturesFolder) {
    // The folder setting must be in place before the child starts. Its $HOME is expected to
    // resolve to the test's own folder, so the shots land in Shots there.
    std::filesystem::create_directories(dir_.path() / "config");
    std::ofstream(dir_.path() / "config" / "user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Shots\"\n";
    auto child = start({"--crt"});
    const Window w = waitForWindow(*child);
    ASSERT_NE(w, 0u) << child->output();
    ctrlWith(w, XK_F5);
    std::this_thread::sleep_for(300ms);
    // Two presses, each writing a frame and a look, must give four files: a second shot may not
    // overwrite the first.
    ctrlWith(w, XK_F5);
    const std::filesystem::path shots = dir_.path() / "Shots";
    auto count = [&] {
        // The error code makes a folder that does not exist yet count as 0 files instead of
        // throwing.
        std::error_code e;
        std::size_t n = 0;
        for (auto it = std::filesystem::directory_iterator(shots, e);
             !e && it != std::filesystem::directory_iterator(); ++it) {
            ++n;
        }
        return n;
    };
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until &&
           (count() < 4 || child->output().find("show: screenshot") == std::string::npos)) {
        std::this_thread::sleep_for(50ms);
    }
    endWithEsc(w, *child);
    ASSERT_EQ(count(), 4u) << child->output();

    int frames = 0, looks = 0, lines = 0;
    std::istringstream said(child->output());
    for (std::string line; std::getline(said, line);) {
        // One line is expected for each press, not for each file, while the loop below requires
        // every file's full path in the output: a line names both of its files.
        lines += line.rfind("show: screenshot " + shots.string() + "/show-", 0) == 0;
    }
    EXPECT_EQ(lines, 2) << child->output();
    for (const auto& entry : std::filesystem::directory_iterator(shots)) {
        const std::string name = entry.path().filename().string();
        Png png;
        ASSERT_TRUE(readPng(entry.path(), png)) << name;
        EXPECT_NE(child->output().find(entry.path().string()), std::string::npos) << name;
        // The name tells the two kinds apart: this ending marks the window's look, and anything
        // else is taken as the plain frame.
        if (name.find("-1280x960-crt.png") != std::string::npos) {
            ++looks;
            EXPECT_EQ(png.image.width, 1280u);
            EXPECT_EQ(png.image.height, 960u);
            // The look as the window shows it: a beam row and a gap row.
            const std::vector<int> red = expectedRed(960);
            // Rows 1 and 3 are beam rows, 2, 4 and 100 gap rows, and 5, 101 and 102 lie between.
            // The red must match exactly, with no tolerance for the renderer.
            for (int y : {1, 2, 3, 4, 5, 100, 101, 102}) {
                EXPECT_EQ(png.pixels[(std::size_t(y) * 1280 + 640) * 3], red[std::size_t(y)])
                    << name << " row " << y;
            }
        } else {
            ++frames;
            EXPECT_EQ(png.image.width, 320u);
            EXPECT_EQ(png.image.height, 200u);
            ASSERT_FALSE(png.colours.empty()) << name << " is not indexed";
            // Pixel (8, 8) is colour 1, DAC (63, 0, 0); (8, 120) colour 2, (32, 63, 0).
            const uint8_t* top = &png.colours[png.pixels[8 * 320 + 8] * 3];
            const uint8_t* bottom = &png.colours[png.pixels[120 * 320 + 8] * 3];
            // The DAC's 6-bit values come out widened to 8 bits: 63 becomes 255 and 32 becomes
            // 130.
            EXPECT_EQ(Rgb(top[0], top[1], top[2]), (Rgb{255, 0, 0})) << name;
            EXPECT_EQ(Rgb(bottom[0], bottom[1], bottom[2]), (Rgb{130, 255, 0})) << name;
        }
    }
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(looks, 2);
}

// Starts a fresh child for each case and expects exactly one line from the host about the
// screenshot, with Esc still ending the show in time.
TEST_F(LiveWatching, APicturesFolderThatCannotBeHadIsOneLineAndNeverHolds) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& config)> plant;
        std::optional<std::string> picturesDir; // under the test's home, if any
        std::string line;                       // with <config> and <home> for the folders
    };
    // The first three make user-dirs.dirs unreadable in different ways; the last names an odd
    // folder directly, and there the shot succeeds.
    const std::vector<Case> cases = {
        {"user-dirs.dirs a FIFO",
         [](const std::filesystem::path& config) {
             // Opening a FIFO for reading normally blocks until a writer comes, and none ever does
             // here.
             ASSERT_EQ(mkfifo((config / "user-dirs.dirs").c_str(), 0644), 0);
         },
         std::nullopt,
         "show: no screenshot: cannot read <config>/user-dirs.dirs: it is a FIFO, not a regular "
         "file"},
        {"user-dirs.dirs endless",
         [](const std::filesystem::path& config) {
             // Reading /dev/zero never reaches an end, so a reader that waits for one would not
             // return.
             std::filesystem::create_symlink("/dev/zero", config / "user-dirs.dirs");
         },
         std::nullopt,
         "show: no screenshot: cannot read <config>/user-dirs.dirs: it is a device, not a regular "
         "file"},
        {"user-dirs.dirs too large",
         [](const std::filesystem::path& config) {
             // 100000 bytes exceed the 65536 of the limit named in the message.
             std::ofstream(config / "user-dirs.dirs") << std::string(100000, '#');
         },
         std::nullopt,
         "show: no screenshot: cannot read <config>/user-dirs.dirs: it is larger than 64 KiB"},
        {"a line end in XDG_PICTURES_DIR", [](const std::filesystem::path&) {},
         std::string("odd\nname\x1b[31m"), "show: screenshot <home>/odd\\nname\\x1B[31m/show-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path config = dir_.path() / "config";
        // Clears what the case before planted: mkfifo fails on a name that exists, and writing
        // through a leftover link would go to its target.
        std::filesystem::remove_all(config);
        std::filesystem::create_directories(config);
        c.plant(config);
        // Unset for the first three cases, so that the host has to turn to the planted file for
        // the folder.
        picturesDir_ = c.picturesDir
                           ? std::optional<std::string>((dir_.path() / *c.picturesDir).string())
                           : std::nullopt;
        std::string line = c.line;
        for (const auto& [mark, folder] :
             {std::pair<std::string, std::string>{"<config>", config.string()},
              std::pair<std::string, std::string>{"<home>", dir_.path().string()}}) {
            // An expected line holds just one of the two marks, so a mark that is not found is
            // simply passed over.
            if (const std::size_t at = line.find(mark); at != std::string::npos) {
                line.replace(at, mark.size(), folder);
            }
        }
        auto child = start({});
        const Window w = waitForWindow(*child);
        ASSERT_NE(w, 0u) << child->output();
        ctrlWith(w, XK_F5);
        const auto until = std::chrono::steady_clock::now() + 10s;
        // The word occurs in the success line and in the refusals alike, so one wait serves all
        // the cases.
        while (std::chrono::steady_clock::now() < until &&
               child->output().find("screenshot") == std::string::npos) {
            std::this_thread::sleep_for(20ms);
        }
        // The window closed, the process ends: nothing waits on the file.
        endWithEsc(w, *child);
        std::istringstream said(child->output());
        std::vector<std::string> told;
        for (std::string l; std::getline(said, l);) {
            if (l.rfind("show: ", 0) == 0) {
                told.push_back(l);
            }
        }
        // Exactly one line also proves that the line end in the folder's name was escaped: printed
        // raw, it would have split the message.
        ASSERT_EQ(told.size(), 1u) << child->output();
        // Only the start is compared, as the success line goes on with a file name that the test
        // does not know beforehand.
        EXPECT_EQ(told[0].substr(0, line.size()), line) << told[0];
    }
}

} // namespace
