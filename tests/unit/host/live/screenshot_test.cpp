// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/screenshot.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace host;

namespace {

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(Screenshot, NamesAreNewEveryTimeAndNothingIsOverwritten) {
    TempDir dir;
    const std::filesystem::path folder = dir.path() / "made" / "for it";
    std::vector<uint8_t> memory(64000, 1);
    std::array<uint8_t, 768> dac{};
    dac[3] = 63;
    live::ScreenshotFiles first, second, third;
    std::string error;
    ASSERT_TRUE(live::writeScreenshot(folder, "20261224-120000", memory.data(), dac, 640, 480,
                                      live::Look::Sharp, first, error))
        << error;
    EXPECT_EQ(first.frame.filename(), "show-20261224-120000.png");
    EXPECT_EQ(first.shown.filename(), "show-20261224-120000-640x480.png");
    // Someone else's file with the next name stays as it is.
    std::ofstream(folder / "show-20261224-120000-2-960x720-crt.png") << "keep";
    ASSERT_TRUE(live::writeScreenshot(folder, "20261224-120000", memory.data(), dac, 960, 720,
                                      live::Look::Crt, second, error))
        << error;
    EXPECT_EQ(second.frame.filename(), "show-20261224-120000-3.png");
    EXPECT_EQ(second.shown.filename(), "show-20261224-120000-3-960x720-crt.png");
    EXPECT_EQ(contents(folder / "show-20261224-120000-2-960x720-crt.png"), "keep");
    EXPECT_FALSE(std::filesystem::exists(folder / "show-20261224-120000-2.png"));
    ASSERT_TRUE(live::writeScreenshot(folder, "20261224-120000", memory.data(), dac, 640, 480,
                                      live::Look::Sharp, third, error))
        << error;
    EXPECT_EQ(third.frame.filename(), "show-20261224-120000-2.png");
    for (const auto& files : {first, second, third}) {
        EXPECT_EQ(contents(files.frame).substr(1, 3), "PNG");
        EXPECT_EQ(contents(files.shown).substr(1, 3), "PNG");
    }
}

TEST(Screenshot, AFolderThatCannotBeMadeIsSaidInOneLine) {
    TempDir dir;
    std::ofstream(dir.path() / "a file") << "x";
    std::vector<uint8_t> memory(64000, 0);
    live::ScreenshotFiles files;
    std::string error;
    EXPECT_FALSE(live::writeScreenshot(dir.path() / "a file" / "pictures", "20261224-120000",
                                       memory.data(), {}, 640, 480, live::Look::Sharp, files,
                                       error));
    EXPECT_NE(error.find("cannot make the folder"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}
