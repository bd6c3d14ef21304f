// SPDX-License-Identifier: GPL-2.0-or-later
// The whole show through the capture host, read back from its files the
// way an outside checker reads them.
#include "host/capture/capture_host.h"
#include "show/show.h"
#include "tests/support/capture_files.h"
#include "tests/support/show_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace host;

namespace fs = std::filesystem;

namespace {

constexpr std::size_t PALETTE_BYTES = 768;

struct Capture {
    int exitCode = -1;
    CaptureJson json;
    std::vector<uint8_t> palettes;

    std::size_t frames() const { return palettes.size() / PALETTE_BYTES; }
    bool black(std::size_t frame) const {
        const auto first = palettes.begin() + static_cast<std::ptrdiff_t>(frame * PALETTE_BYTES);
        return std::all_of(first, first + PALETTE_BYTES, [](uint8_t v) { return v == 0; });
    }
};

Capture captured(const std::string& keys) {
    TempDir dir;
    app::Options options;
    options.noAudio = true;
    Capture c;
    c.exitCode = captureShow(dir, options, keys);
    c.json = readCaptureJson(dir.path() / "out");
    c.palettes = readBytes(dir.path() / "out" / "palettes.raw");
    return c;
}

} // namespace

TEST(WholeShowCapture, RunsItsFullLengthScenesInPlaceAndEndsBlack) {
    const Capture c = captured("");
    EXPECT_EQ(c.exitCode, EXIT_SHOW_DONE);
    EXPECT_EQ(c.json.numbers.at("exitCode"), 0u);
    EXPECT_EQ(c.json.numbers.at("frames"), 3387u);
    EXPECT_EQ(c.json.numbers.at("ticks"), 2u * 3387);
    ASSERT_EQ(c.frames(), 3387u);
    // Where a fade-in from black first shows: the opening's third frame,
    // the second and third scrollers' first, the letter drop's and the
    // greetings' second.
    std::vector<std::size_t> fadeIns;
    for (std::size_t f = 1; f < c.frames(); ++f) {
        if (c.black(f - 1) && !c.black(f)) {
            fadeIns.push_back(f);
        }
    }
    EXPECT_EQ(fadeIns, (std::vector<std::size_t>{2, 471 + 376, 471 + 2 * 376, 1599 + 1, 2127 + 1}));
    EXPECT_TRUE(c.black(c.frames() - 1));
}

TEST(WholeShowCapture, EscScriptedInTheLetterDropEndsTheShowAfterThatFrame) {
    const Capture c = captured("1800:01");
    EXPECT_EQ(c.exitCode, EXIT_SHOW_DONE);
    EXPECT_EQ(c.json.numbers.at("frames"), 1801u);
}
