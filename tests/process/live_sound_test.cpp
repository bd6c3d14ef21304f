// SPDX-License-Identifier: GPL-2.0-or-later
// The live host with the built-in synthesizer: the live stand-in plays
// the tune in a window on a private X server, the MIDI part heard beside
// the FM chip (--sound both) or alone (--sound midi).
#include "tests/support/child_process.h"
#include "tests/support/live_stand_in.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

class LiveSound : public LiveStandInTest {};

// A number that follows text in output, or -1.
double numberAfter(const std::string& output, const std::string& text) {
    const std::size_t at = output.find(text);
    return at == std::string::npos ? -1 : std::stod(output.substr(at + text.size()));
}

// Lines of our own but the timing figures and a missing MIDI system's.
std::vector<std::string> complaints(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("show: ", 0) == 0 && line.rfind("show: timing: ", 0) != 0 &&
            line.rfind("show: no MIDI output (", 0) != 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace

TEST_F(LiveSound, BothPlayTheFmChipAndTheSynthesizerInTheAudioCallback) {
    auto child = start({"--sound", "both"}, {{"LIVE_STAND_IN_FRAMES", "90"}, {"SHOW_TIMING", "1"}});
    EXPECT_NE(waitForPicture(*child), 0u) << child->output();
    ASSERT_EQ(child->wait(60s), std::optional<int>(0)) << child->output();
    const std::string out = child->output();
    EXPECT_TRUE(complaints(out).empty()) << out;
    EXPECT_GT(numberAfter(out, "show: timing: FM emulator "), 0) << out;
    EXPECT_GT(numberAfter(out, "show: timing: synthesizer "), 0) << out;
}

TEST_F(LiveSound, MidiAlonePlaysTheSynthesizersSoundOnTheSoundCard) {
    // SDL's disk driver writes what the callback gives to a file.
    const fs::path raw = dir_.path() / "audio.raw";
    auto child = start({"--sound", "midi"}, {{"SDL_AUDIODRIVER", "disk"},
                                             {"SDL_DISKAUDIOFILE", raw.string()},
                                             {"LIVE_STAND_IN_FRAMES", "60"},
                                             {"SHOW_TIMING", "1"}});
    ASSERT_EQ(child->wait(60s), std::optional<int>(0)) << child->output();
    const std::string out = child->output();
    EXPECT_TRUE(complaints(out).empty()) << out;
    EXPECT_GT(numberAfter(out, "show: timing: synthesizer "), 0) << out;
    std::ifstream in(raw, std::ios::binary);
    std::vector<int16_t> samples(48000 * 2);
    in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * 2));
    samples.resize(std::size_t(in.gcount()) / 2);
    int peak = 0;
    for (int16_t s : samples) {
        peak = std::max(peak, std::abs(int{s}));
    }
    EXPECT_GT(samples.size(), 48000u) << "half a second of sound at least";
    EXPECT_GT(peak, 1000) << "the tune, from the synthesizer: the FM chip is not played";
}
