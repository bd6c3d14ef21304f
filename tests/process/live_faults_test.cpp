// SPDX-License-Identifier: GPL-2.0-or-later
// The live host as the outside world lets it down: no sound card, a sound
// card that goes while the show plays, no MIDI system, the stop signals.
// The live stand-in (tests/support/live_stand_in.cpp) plays in a window on
// a private X server; each fault gets one line and the show goes on or ends
// in order. (No display at all: live_process_test.cpp.)
#include "host/app/exit_codes.h"
#include "host/app/options.h"
#include "tests/support/child_process.h"
#include "tests/support/live_stand_in.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace host;

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// The lines the host wrote itself, timing figures aside.
std::vector<std::string> hostLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("show: ", 0) == 0 && line.rfind("show: timing: ", 0) != 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

bool startsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

class LiveFaults : public LiveStandInTest {
  protected:
    // How many key events the stand-in said it took, or -1.
    static long keyEventsTaken(const std::string& output) {
        const std::string said = "stand-in: ";
        const std::size_t at = output.find(said);
        return at == std::string::npos ? -1 : std::stol(output.substr(at + said.size()));
    }
};

} // namespace

TEST_F(LiveFaults, NoSoundCardIsOneLineAndTheClockThreadKeepsTime) {
    // 60 frames of two ticks at 60 Hz: two seconds, however fast the machine.
    auto child = start({"--no-midi-device"},
                       {{"SDL_AUDIODRIVER", "nonexistent"}, {"LIVE_STAND_IN_FRAMES", "60"}});
    ASSERT_EQ(child->wait(30s), std::optional<int>(0)) << child->output();
    EXPECT_GE(secondsSinceStart(), 1.9);
    const std::vector<std::string> lines = hostLines(child->output());
    ASSERT_EQ(lines.size(), 1u) << child->output();
    EXPECT_TRUE(startsWith(lines[0], "show: no audio device (")) << lines[0];
    EXPECT_NE(lines[0].find("); the show plays silent"), std::string::npos) << lines[0];
}

TEST_F(LiveFaults, ASoundCardLostWhilePlayingHandsTheTicksToTheClockThread) {
    // SDL's disk driver loses its device when its file meets the size limit:
    // 200 KiB of 48 kHz stereo is about a second, of a run of five.
    auto child = start({"--no-midi-device"},
                       {{"SDL_AUDIODRIVER", "disk"},
                        {"SDL_DISKAUDIOFILE", (dir_.path() / "audio.raw").string()},
                        {"LIVE_STAND_IN_FRAMES", "150"},
                        {"SHOW_TIMING", "1"}},
                       "ulimit -f 200; trap '' XFSZ");
    ASSERT_EQ(child->wait(60s), std::optional<int>(0)) << child->output();
    EXPECT_GE(secondsSinceStart(), 4.9);
    const std::string out = child->output();
    EXPECT_EQ(hostLines(out),
              std::vector<std::string>{"show: the audio device was lost; the show goes on silent"})
        << out;
    // The callbacks stopped with the device, after about a second's worth
    // (94 of 512 frames); five seconds would have taken 470.
    const std::size_t at = out.find(" callbacks, longest");
    ASSERT_NE(at, std::string::npos) << out;
    const std::size_t from = out.rfind(' ', at - 1) + 1;
    const unsigned long callbacks = std::stoul(out.substr(from, at - from));
    EXPECT_GE(callbacks, 50u) << out;
    EXPECT_LE(callbacks, 200u) << out;
}

TEST_F(LiveFaults, ASoundCardThatStopsCallingBackHandsTheTicksToTheClockThread) {
    // SDL's disk driver writing into a FIFO is a sound card that plays as
    // long as the test reads; once it stops reading, the driver blocks in
    // its write and the callbacks stop, with nothing reported.
    const fs::path fifo = dir_.path() / "audio.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETPIPE_SZ, 4096); // a few callbacks' worth, so it blocks soon
    auto child = start({"--no-midi-device"}, {{"SDL_AUDIODRIVER", "disk"},
                                              {"SDL_DISKAUDIOFILE", fifo.string()},
                                              {"LIVE_STAND_IN_FRAMES", "150"}});
    // About a second of sound, then no more.
    const auto stopReading = std::chrono::steady_clock::now() + 1s;
    std::vector<char> buffer(1 << 16);
    std::size_t heard = 0;
    while (std::chrono::steady_clock::now() < stopReading && child->running()) {
        const ssize_t n = read(reader, buffer.data(), buffer.size());
        heard += n > 0 ? std::size_t(n) : 0;
        std::this_thread::sleep_for(2ms);
    }
    const std::optional<int> code = child->wait(30s);
    close(reader);
    ASSERT_EQ(code, std::optional<int>(0)) << child->output();
    EXPECT_GT(heard, 0u);
    // 150 frames of two ticks at 60 Hz: five seconds, the clock thread
    // ticking from the stall on.
    EXPECT_GE(secondsSinceStart(), 4.9);
    EXPECT_EQ(hostLines(child->output()),
              std::vector<std::string>{
                  "show: the audio device stopped calling back; the show goes on silent"})
        << child->output();
}

TEST_F(LiveFaults, NoMidiSystemIsOneLineAndTheShowPlaysWithoutTheInterface) {
    // An ALSA configuration that defines no sequencer, wherever the test runs.
    auto child = start({}, {{"ALSA_CONFIG_PATH", "/dev/null"}, {"LIVE_STAND_IN_FRAMES", "30"}});
    ASSERT_EQ(child->wait(30s), std::optional<int>(0)) << child->output();
    EXPECT_EQ(hostLines(child->output()),
              std::vector<std::string>{
                  "show: no MIDI output (no ALSA sequencer); the MIDI interface is absent"})
        << child->output();
}

TEST_F(LiveFaults, LosingTheDisplayMidShowEndsItInOrderWithExit69) {
    auto child = start({"--no-midi-device"}, {});
    ASSERT_NE(waitForPicture(*child), 0u) << child->output();
    // The X server goes away (our own connection first, so this process
    // lives on).
    client_.reset();
    xvfb_.reset();
    ASSERT_EQ(child->wait(20s), std::optional<int>(app::EXIT_NO_DISPLAY)) << child->output();
    // One line of the host's, then the stand-in's own at the end it reached
    // in order after the one Esc the host gave it: timer removed, music
    // reset, text mode back.
    EXPECT_EQ(child->output(), "show: the display was lost; the show ends\n"
                               "stand-in: 1 key events\n");
}

TEST_F(LiveFaults, TheShowPlaysOnAStackOf256KiB) {
    auto child = start({"--no-midi-device"}, {{"LIVE_STAND_IN_FRAMES", "30"}}, "ulimit -s 256");
    ASSERT_EQ(child->wait(30s), std::optional<int>(0)) << child->output();
    EXPECT_EQ(child->output(), "stand-in: 0 key events\n");
}

TEST_F(LiveFaults, StopSignalsEndTheShowAsEscWouldThenTellBySignal) {
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
        SCOPED_TRACE(signal);
        auto child = start({"--no-midi-device"}, {});
        ASSERT_NE(waitForPicture(*child), 0u) << child->output();
        kill(child->pid(), signal);
        EXPECT_EQ(child->wait(20s), std::optional<int>(128 + signal)) << child->output();
        // The stand-in ran to its own end after the one Esc the host gave it:
        // timer removed, music reset, text mode back.
        EXPECT_EQ(child->output(), "stand-in: 1 key events\n");
    }
}

TEST_F(LiveFaults, AQuitAfterAFloodOfKeysEndsTheShowAtOnce) {
    struct Case {
        const char* what;
        std::function<void(XClient&, Window, pid_t)> quit;
        int code;
    };
    const std::vector<Case> cases = {
        {"SIGTERM", [](XClient&, Window, pid_t pid) { kill(pid, SIGTERM); }, 128 + SIGTERM},
        {"the window closed", [](XClient& x, Window w, pid_t) { x.askToClose(w); }, 0},
        {"Esc", [](XClient& x, Window w, pid_t) { x.pressAndRelease(w, XK_Escape); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto child = start({"--no-midi-device"}, {});
        const Window w = waitForPicture(*child);
        ASSERT_NE(w, 0u) << child->output();
        // A thousand taps of the space bar, far more than a frame a key
        // could take in a minute.
        for (int i = 0; i < 1000; ++i) {
            client_->pressAndRelease(w, XK_space);
        }
        c.quit(*client_, w, child->pid());
        // Without a keyboard's limit the quit would wait behind 2,000 key
        // events, a byte a frame: 66 s.
        ASSERT_EQ(child->wait(10s), std::optional<int>(c.code)) << child->output();
        const long taken = keyEventsTaken(child->output());
        EXPECT_GE(taken, 1) << child->output();
        EXPECT_LT(taken, 200) << child->output();
    }
}

TEST_F(LiveFaults, AWindowDestroyedByAnotherProgramEndsTheShowInOrderWithExit69) {
    auto child = start({"--no-midi-device"}, {});
    const Window w = waitForPicture(*child);
    ASSERT_NE(w, 0u) << child->output();
    // As xdotool windowclose does it: the window taken away under the show.
    XDestroyWindow(client_->display(), w);
    XFlush(client_->display());
    ASSERT_EQ(child->wait(20s), std::optional<int>(app::EXIT_NO_DISPLAY)) << child->output();
    // The host's one line instead of Xlib's report, then the stand-in's own
    // at the end it reached in order after the one Esc the host gave it.
    EXPECT_EQ(child->output(), "show: the window was destroyed by another program; the show ends\n"
                               "stand-in: 1 key events\n");
}
