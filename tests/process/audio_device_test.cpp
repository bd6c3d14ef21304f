// SPDX-License-Identifier: GPL-2.0-or-later
// Choosing the sound device and its buffer, and listing the devices and the
// MIDI ports: with SDL's dummy driver, whose one device every machine has.
#include "host/app/exit_codes.h"
#include "tests/support/child_process.h"
#include "tests/support/live_stand_in.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using namespace host;

namespace {

using namespace std::chrono_literals;

// The exit code is optional because waiting for the child may yield none. The tests compare it
// with a filled optional, so a run without a code fails just as one with a wrong code does.
struct Outcome {
    std::optional<int> code;
    std::string output;
};

// Runs a program to its end with the dummy audio driver. An empty display leaves DISPLAY without a
// value, which suits the listing options; tests that play the show pass the private X server's
// display.
Outcome run(const std::string& program, const std::vector<std::string>& args,
            const std::string& display = "") {
    TempDir dir;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    // The child's output goes to a file in dir. Being declared after dir, the child is destroyed
    // first, while that directory still exists.
    ChildProcess child(argv,
                       {{"SDL_AUDIODRIVER", "dummy"},
                        {"DISPLAY", display.empty() ? std::nullopt : std::optional(display)},
                        {"WAYLAND_DISPLAY", std::nullopt},
                        {"LIVE_STAND_IN_FRAMES", "10"},
                        {"SHOW_TIMING", "1"}},
                       (dir.path() / "output.txt").string());
    // Braced initialisers are evaluated from left to right, so the wait is over before the output
    // is read. Swapping the members of Outcome would read it too early.
    return Outcome{child.wait(60s), child.output()};
}

} // namespace

TEST(AudioDevices, TheListNamesTheDriversDevicesOneALine) {
    const Outcome r = run(SHOW_BINARY, {"--list-audio-devices"});
    EXPECT_EQ(r.code, std::optional<int>(0)) << r.output;
    // The whole output is compared, so a heading or a stray message would fail the test as well.
    EXPECT_EQ(r.output, "System audio output device\n");
}

TEST(AudioDevices, MidiPortsAreListedOrTheMissingSequencerIsOneLine) {
    const Outcome r = run(SHOW_BINARY, {"--list-midi-ports"});
    // Whether there is a sequencer depends on the machine, so both outcomes are accepted, each
    // with its own exit code and output.
    if (r.code == std::optional<int>(app::EXIT_NO_DEVICE)) {
        EXPECT_EQ(r.output, "show: no ALSA sequencer\n");
    } else {
        EXPECT_EQ(r.code, std::optional<int>(0)) << r.output;
        // No ports at all is a valid list. The empty check has to come first, since back() on an
        // empty string is undefined.
        EXPECT_TRUE(r.output.empty() || r.output.back() == '\n') << r.output;
    }
}

using AudioDeviceChoice = LiveStandInTest;

TEST_F(AudioDeviceChoice, ANamedDeviceAndABufferSizeAreWhatThePlaybackUses) {
    // Part of a name is enough, as for --midi-port.
    const Outcome r =
        run(LIVE_STAND_IN,
            {"--no-midi-device", "--audio-device", "System audio", "--audio-buffer", "2048"},
            xvfb_->display());
    EXPECT_EQ(r.code, std::optional<int>(0)) << r.output;
    EXPECT_NE(r.output.find("audio on dummy, 2048 frames a callback"), std::string::npos)
        << r.output;
}

TEST_F(AudioDeviceChoice, ADeviceThatIsNotThereIsOneLineAndTheShowPlaysSilent) {
    const Outcome r =
        run(LIVE_STAND_IN, {"--no-midi-device", "--audio-device", "nonesuch"}, xvfb_->display());
    // A missing sound device is reported but does not count as a failure: the exit code is still
    // 0.
    EXPECT_EQ(r.code, std::optional<int>(0)) << r.output;
    EXPECT_NE(r.output.find("show: no audio device (no sound device matches \"nonesuch\" (see "
                            "--list-audio-devices)); the show plays silent\n"),
              std::string::npos)
        << r.output;
}

TEST_F(AudioDeviceChoice, ASampleRateOfItsOwnIsWhatTheSoundCardIsOpenedAt) {
    // 512 frames at 44.1 kHz are 11.6 ms; at the default 48 kHz, 10.7 ms.
    const Outcome r =
        run(LIVE_STAND_IN, {"--no-midi-device", "--sample-rate", "44100"}, xvfb_->display());
    EXPECT_EQ(r.code, std::optional<int>(0)) << r.output;
    // The frame count does not reveal the rate; the duration does, so the milliseconds are part of
    // the match.
    EXPECT_NE(r.output.find("512 frames a callback (11.6 ms)"), std::string::npos) << r.output;
}
