// SPDX-License-Identifier: GPL-2.0-or-later
// With SHOW_TIMING=1 the live host keeps figures of its run and tells them on
// the standard error when the show ends: when the window and the first frame
// came, the processor time, the spread of the intervals between frames, what
// presenting and the FM emulator cost, and the audio device's callbacks.
#pragma once

#include "host/live/frame_intervals.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace host::live {

class AudioOutput;
class LiveWindow;
class TickedAudio;

// True when SHOW_TIMING is set to anything but empty or 0.
bool timingWanted();

class TimingReport {
  public:
    using Clock = std::chrono::steady_clock;

    // start: when the host began; logs presents only when wanted.
    TimingReport(Clock::time_point start, bool wanted);

    // The first time a window opened.
    void windowOpened();
    // A frame reached the screen.
    void framePresented();
    // The show goes on after a pause, which is no frame interval.
    void resumed() { presentLog_.resumed(); }
    // Before each goes: its counts add up over every window of the run.
    void windowClosing(const LiveWindow& window);
    void audioClosed(const AudioOutput& output);

    // Tells the figures; audio, the FM chip's clock, if there was one.
    void print(const TickedAudio* audio) const;

  private:
    struct AudioStats {
        std::string driver;
        uint32_t callbackFrames = 0;
        uint64_t callbacks = 0;
        double longestCallbackSeconds = 0;
        double longestCallbackCpuSeconds = 0;
    };

    const Clock::time_point start_;
    std::optional<double> firstFrameSeconds_;
    std::chrono::system_clock::time_point firstFrameWall_;
    FrameIntervals presentLog_;
    std::optional<double> windowOpenedSeconds_;
    uint32_t presents_ = 0;
    double presentSeconds_ = 0;
    const char* presenterName_ = "none";
    bool vsync_ = false;
    std::optional<AudioStats> audioStats_;
};

} // namespace host::live
