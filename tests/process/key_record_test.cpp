// SPDX-License-Identifier: GPL-2.0-or-later
// --record-keys: a live run of the real show on a private X server, keys
// struck and a Ctrl+F5 screenshot taken, then a capture with --keys @FILE
// draws at the recorded frame exactly the picture the screenshot holds, and
// ends after as many frames.
#include "host/app/exit_codes.h"
#include "tests/support/capture_files.h"
#include "tests/support/child_process.h"
#include "tests/support/live_stand_in.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_display.h"

#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <thread>

using namespace host;
namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using Environment = std::map<std::string, std::optional<std::string>>;

class KeyRecordTest : public LiveStandInTest {
  protected:
    // Starts the show against the fixture's private X server, with SDL's dummy driver in place of
    // a sound card. Screenshots are directed to "shots" under the temporary folder, where the test
    // later looks for them. Each run needs its own output name, or the second would write over the
    // first one's text.
    std::unique_ptr<ChildProcess> show(const std::vector<std::string>& args,
                                       const std::string& output) {
        std::vector<std::string> argv{SHOW_BINARY, "--data", std::string(SOURCE_DIR) + "/data",
                                      "--no-midi-device"};
        argv.insert(argv.end(), args.begin(), args.end());
        const Environment environment{{"DISPLAY", xvfb_->display()},
                                      {"WAYLAND_DISPLAY", std::nullopt},
                                      {"SDL_VIDEODRIVER", std::nullopt},
                                      {"SDL_AUDIODRIVER", "dummy"},
                                      {"XDG_PICTURES_DIR", (dir_.path() / "shots").string()}};
        return std::make_unique<ChildProcess>(argv, environment, (dir_.path() / output).string());
    }

    // The show's window once its first picture is up, or 0.
    Window waitForWindow(ChildProcess& child) {
        const auto until = std::chrono::steady_clock::now() + 30s;
        // Stops as soon as the child has ended, so a show that fails at its start is reported at
        // once and not after 30 seconds.
        while (std::chrono::steady_clock::now() < until && child.running()) {
            if (Window w = client_->findWindow(STAND_IN_TITLE)) {
                return w;
            }
            std::this_thread::sleep_for(20ms);
        }
        return 0;
    }
};

// A file that cannot be opened gives an empty string. For the key record, that means no marker is
// found and the test stops at the check of both numbers.
std::string text(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST_F(KeyRecordTest, ACaptureOfTheRecordedKeysDrawsWhatTheLiveRunShowed) {
    const fs::path record = dir_.path() / "keys.txt";
    auto live = show({"--record-keys", record.string()}, "live.txt");
    const Window w = waitForWindow(*live);
    ASSERT_NE(w, 0u) << live->output();
    // The stars come in, a key cuts the opening's spin short, a screenshot
    // of the first page, another key, then Esc.
    std::this_thread::sleep_for(1500ms);
    client_->pressAndRelease(w, XK_space);
    std::this_thread::sleep_for(2500ms);
    // Control has to be down before F5 is struck and released after it, or the show would see a
    // plain F5.
    client_->key(w, XK_Control_L, true);
    client_->pressAndRelease(w, XK_F5);
    client_->key(w, XK_Control_L, false);
    // Gives the show time to take the screenshot before the next key can change the picture.
    std::this_thread::sleep_for(700ms);
    client_->pressAndRelease(w, XK_space);
    std::this_thread::sleep_for(700ms);
    client_->pressAndRelease(w, XK_Escape);
    // The record and the screenshot are read only after the show has ended, when both are
    // complete.
    ASSERT_EQ(live->wait(30s), std::optional<int>(0)) << live->output();

    const std::string script = text(record);
    // The number just before (or after) a marker in the script's comments.
    auto numberAt = [&](const std::string& marker, bool before) -> std::optional<std::size_t> {
        const std::size_t at = script.find(marker);
        if (at == std::string::npos) {
            return std::nullopt;
        }
        std::size_t from = at + marker.size();
        if (before) {
            from = script.rfind("# ", at) + 2;
        }
        return std::stoul(script.substr(from));
    };
    const std::optional<std::size_t> shot = numberAt(": screenshot", true);
    const std::optional<std::size_t> ran = numberAt("ended after ", false);
    ASSERT_TRUE(shot && ran) << script;
    // The newline matters: without it, ":space-up" alone would satisfy this check too.
    EXPECT_NE(script.find(":space\n"), std::string::npos) << script;
    EXPECT_NE(script.find(":space-up\n"), std::string::npos) << script;
    EXPECT_NE(script.find(":esc\n"), std::string::npos) << script;
    const std::size_t frame = *shot;

    fs::create_directories(dir_.path() / "capture");
    // Plays the record back without sound, from the same data folder as the live run, so that the
    // keys are what drives both.
    auto capture = show({"--capture", (dir_.path() / "capture").string(), "--no-audio", "--keys",
                         "@" + record.string()},
                        "capture.txt");
    ASSERT_EQ(capture->wait(60s), std::optional<int>(0)) << capture->output();
    const CaptureJson json = parseCaptureJson(text(dir_.path() / "capture" / "capture.json"));
    EXPECT_EQ(json.numbers.at("frames"), *ran);
    // The frame is an index from 0, so it must be below the count. The offsets into the raw files
    // are computed from it, hence the ASSERT.
    ASSERT_LT(frame, json.numbers.at("frames"));

    // The screenshot's 320x200 picture, colour by colour.
    fs::path picture;
    for (const auto& entry : fs::directory_iterator(dir_.path() / "shots")) {
        const std::string name = entry.path().filename().string();
        // Only the file name is searched, so an "x" in the folder's path does not matter.
        if (name.find("x") == std::string::npos) { // not the window-sized one
            picture = entry.path();
        }
    }
    ASSERT_FALSE(picture.empty()) << live->output();
    png_image png{};
    // libpng's simplified reader needs this order: the version is set first, the header read next,
    // then the format chosen, because PNG_IMAGE_SIZE depends on both the dimensions and the
    // format. For 320x200 in RGB it is 192,000 bytes.
    png.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&png, picture.c_str()), 0);
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means rows packed without gaps, so pixel i starts at byte i * 3.
    ASSERT_NE(png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr), 0);
    ASSERT_EQ(png.width, 320u);
    ASSERT_EQ(png.height, 200u);

    const std::vector<uint8_t> frames = readBytes(dir_.path() / "capture" / "frames.raw");
    const std::vector<uint8_t> palettes = readBytes(dir_.path() / "capture" / "palettes.raw");
    // Widens a 6-bit palette level to 8 bits, rounded to the nearest: 0 stays 0, 63 becomes 255,
    // and 32 gives (8160 + 31) / 63 = 130.
    auto level = [](uint8_t v) { return uint8_t((v * 255 + 31) / 63); };
    std::size_t differing = 0;
    for (std::size_t i = 0; i < 64000; ++i) {
        // A frame is 320 * 200 = 64000 bytes, one palette index for each pixel, and its palette
        // 256 * 3 = 768 bytes. For frame 2, pixel 5 is at byte 128005; if its index is 10, its red
        // is at 1536 + 30 = 1566 in the palettes.
        const uint8_t index = frames[frame * 64000 + i];
        for (int c = 0; c < 3; ++c) {
            // Counts colour components, not pixels, so one wrong pixel can add up to 3.
            differing += rgb[i * 3 + c] != level(palettes[frame * 768 + index * 3 + c]);
        }
    }
    EXPECT_EQ(differing, 0u) << "frame " << frame << " of the capture is not the screenshot";
}

TEST(KeyRecord, ARecordThatCannotBeMadeIsOneLineAndExit73BeforeTheShow) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0644), 0);
    const struct {
        std::string file;
        std::string line;
    } cases[] = {
        {(dir.path() / "missing" / "keys.txt").string(), "show: cannot write the key record into " +
                                                             (dir.path() / "missing").string() +
                                                             ": No such file or directory\n"},
        // A name holding a line end and an escape stays on the one line.
        {(dir.path() / "new\nline\x1b[2J" / "keys.txt").string(),
         "show: cannot write the key record into " + dir.path().string() +
             "/new\\nline\\x1B[2J: No such file or directory\n"},
        // Never replaced by a regular file, whoever runs the show.
        {"/dev/null", "show: cannot write the key record to /dev/null: it is there and is no "
                      "regular file\n"},
        {(dir.path() / "fifo").string(), "show: cannot write the key record to " +
                                             (dir.path() / "fifo").string() +
                                             ": it is there and is no regular file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // There is no display, so a show that got as far as opening its window would complain
        // about that instead. The exact match of the output thus also shows that the record is
        // checked first.
        ChildProcess child({SHOW_BINARY, "--no-midi-device", "--record-keys", c.file},
                           {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
                           (dir.path() / "output.txt").string());
        EXPECT_EQ(child.wait(30s), std::optional<int>(app::EXIT_OUTPUT_FAILED));
        EXPECT_EQ(child.output(), c.line);
    }
    struct stat info {};
    // Root could really replace /dev/null, so the message alone is not enough: the device must
    // still be there afterwards.
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}
