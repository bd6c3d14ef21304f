// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/timing_report.h"

#include "host/live/ticks/audio_output.h"
#include "host/live/ticks/ticked_audio.h"
#include "host/live/video/live_window.h"
#include "host/sound/fm_chip.h"
#include "host/sound/tick_schedule.h"
#include "show/show.h"

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace host::live {

namespace {

using Clock = TimingReport::Clock;

// Frames whose presentation times the timing report keeps: over an hour's worth.
constexpr std::size_t PRESENTS_LOGGED = 1 << 17;
// A frame is two ticks of the timer at the show's divisor.
constexpr double FRAME_MS = 2 * SHOW_TIMER_DIVISOR * 1000.0 / sound::TickSchedule::PIT_INPUT_HZ;
// How far an interval may stray from FRAME_MS and still count in the share that print() gives.
constexpr double FRAME_TOLERANCE_MS = 2;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// User and system time of the whole process, all threads together, so the share of one core worked
// out from it can pass 100%.
double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

bool timingWanted() {
    const char* value = std::getenv("SHOW_TIMING");
    // Only the exact text 0 switches it off: 00 or no still count as wanted.
    return value && *value && std::string(value) != "0";
}

// When not wanted, the log gets a capacity of zero; the other figures are gathered all the same.
TimingReport::TimingReport(Clock::time_point start, bool wanted)
    : start_(start), presentLog_(wanted ? PRESENTS_LOGGED : 0) {}

void TimingReport::windowOpened() {
    // A window opened again later must not replace the start-up figure.
    if (!windowOpenedSeconds_) {
        windowOpenedSeconds_ = secondsSince(start_);
    }
}

void TimingReport::framePresented() {
    presentLog_.presented(Clock::now());
    if (!firstFrameSeconds_) {
        firstFrameSeconds_ = secondsSince(start_);
        // The steady clock serves for intervals but has no epoch that another process could rely
        // on, so the wall clock is read as well for the first frame.
        firstFrameWall_ = std::chrono::system_clock::now();
    }
}

// Presents and their seconds add up, while the name and vsync are overwritten, so the report names
// the last window closed. Only the pointer to the name is kept: its text must stay valid until
// print(), even with the window gone.
void TimingReport::windowClosing(const LiveWindow& window) {
    presents_ += window.presents();
    presentSeconds_ += window.presentSeconds();
    presenterName_ = window.presenterName();
    vsync_ = window.vsync();
}

// Filled by position, so the order here must match the fields of AudioStats. A second output
// closed later replaces the figures of the first.
void TimingReport::audioClosed(const AudioOutput& output) {
    audioStats_ = AudioStats{output.driver(), output.callbackFrames(), output.callbacks(),
                             output.longestCallbackSeconds(), output.longestCallbackCpuSeconds()};
}

// Each group of lines appears only when its figures exist. The audio lines need both an earlier
// audioClosed() and a non-null audio, whose counters are read here.
void TimingReport::print(const TickedAudio* audio) const {
    const double wall = secondsSince(start_);
    const double processor = processorSeconds();
    // Adding a half before the cut to int rounds to the nearest millisecond: 0.2346 s is 234.6,
    // then 235.1, and prints as 235 ms. An empty optional prints as never.
    auto ms = [](std::optional<double> seconds) {
        return seconds ? std::to_string(int(*seconds * 1000 + 0.5)) + " ms" : std::string("never");
    };
    std::fprintf(stderr, "show: timing: window open %s, first frame %s after start\n",
                 ms(windowOpenedSeconds_).c_str(), ms(firstFrameSeconds_).c_str());
    if (firstFrameSeconds_) {
        // For timing the start-up from outside, from before the process began.
        const double epoch =
            std::chrono::duration<double>(firstFrameWall_.time_since_epoch()).count();
        std::fprintf(stderr, "show: timing: first frame at %.6f s since the epoch\n", epoch);
    }
    std::fprintf(stderr, "show: timing: %.2f s wall, %.2f s processor: %.2f%% of one core\n", wall,
                 processor, 100 * processor / wall);
    if (const FrameIntervals::Spread s = presentLog_.spread(FRAME_MS, FRAME_TOLERANCE_MS);
        s.intervals > 0) {
        std::fprintf(stderr,
                     "show: timing: %zu frame intervals: median %.2f ms, 1st percentile %.2f ms, "
                     "99th %.2f ms, longest %.2f ms; %.2f%% within %.0f ms of %.2f ms\n",
                     s.intervals, s.medianMs, s.lowMs, s.highMs, s.longestMs, 100 * s.withinShare,
                     FRAME_TOLERANCE_MS, FRAME_MS);
    }
    // The test also keeps the average below from dividing by zero.
    if (presents_ > 0) {
        std::fprintf(stderr,
                     "show: timing: %u frames presented through the %s%s, %.2f ms each on "
                     "average\n",
                     presents_, presenterName_, vsync_ ? " with vsync" : "",
                     1000 * presentSeconds_ / presents_);
    }
    if (const auto& stats = audioStats_; stats && audio) {
        // Frames rendered while paused or muted are counted too, so this is how much audio the
        // device was given, not how much music was heard.
        const double audioSeconds = double(audio->framesRendered()) / audio->rateHz();
        // The share is of the run's wall time, not of the audio's length. The chip's seconds stay
        // at zero unless measureChip(true) was called.
        std::fprintf(stderr,
                     "show: timing: FM emulator %.2f s for %.2f s of audio: %.2f%% of one core\n",
                     audio->chipSeconds(), audioSeconds, 100 * audio->chipSeconds() / wall);
        std::fprintf(stderr,
                     "show: timing: synthesizer %.2f s for %.2f s of audio: %.2f%% of one core; "
                     "%llu frames left out over its budget\n",
                     audio->synthSeconds(), audioSeconds, 100 * audio->synthSeconds() / wall,
                     static_cast<unsigned long long>(audio->synthSkippedFrames()));
        // With 512 frames at 48000 Hz the period is 10.7 ms. The latency printed is an estimate of
        // two periods, here 21.3 ms, and not a measurement.
        const double periodMs = 1000.0 * stats->callbackFrames / audio->rateHz();
        std::fprintf(stderr,
                     "show: timing: audio on %s, %u frames a callback (%.1f ms), latency about "
                     "%.1f ms, %llu callbacks, longest %.2f ms (%.1f%% of its period), in "
                     "processor time %.2f ms (%.1f%%)\n",
                     stats->driver.c_str(), stats->callbackFrames, periodMs, 2 * periodMs,
                     static_cast<unsigned long long>(stats->callbacks),
                     1000 * stats->longestCallbackSeconds,
                     100 * 1000 * stats->longestCallbackSeconds / periodMs,
                     1000 * stats->longestCallbackCpuSeconds,
                     100 * 1000 * stats->longestCallbackCpuSeconds / periodMs);
    }
}

} // namespace host::live
