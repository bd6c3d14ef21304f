// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/progress_bar.h"

#include "host/sound/sound_source.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace host::capture {

namespace {
// Draws one terminal line for each phase and overwrites it in place. show(), audio() and video()
// first ask due(), which limits the rate and starts a new line when the label changes, then hand a
// fraction and a text to draw(). The label and the two times carry over between calls, so phases
// have to follow one another rather than alternate.
constexpr int BAR_WIDTH = 30;
constexpr auto REDRAW_EVERY = std::chrono::milliseconds(100);
} // namespace

ProgressBar::ProgressBar(bool enabled, std::FILE* out)
    : enabled_(enabled), out_(out), start_(std::chrono::steady_clock::now()), last_(start_) {}

bool ProgressBar::stderrIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

bool ProgressBar::due(const char* label, bool force) {
    if (!enabled_) {
        return false;
    }
    // The text is compared, but only the pointer is kept, so a label must outlive the call; the
    // callers here pass literals.
    const bool newPhase = label_ == nullptr || std::strcmp(label, label_) != 0;
    if (newPhase) {
        finish(); // the phase before keeps its line
        label_ = label;
        start_ = std::chrono::steady_clock::now();
    }
    const auto now = std::chrono::steady_clock::now();
    // A new phase or a forced call is drawn at once; an ordinary call 40 ms after the last drawing
    // is dropped.
    if (!force && !newPhase && drawn_ && now - last_ < REDRAW_EVERY) {
        return false;
    }
    last_ = now;
    return true;
}

void ProgressBar::draw(const char* label, double fraction, const char* detail) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    char bar[BAR_WIDTH + 1];
    // Rounded to the nearest cell: 0.5 fills 15 of 30, and 0.99 fills all 30 while the number
    // still reads 99%.
    const int filled = static_cast<int>(fraction * BAR_WIDTH + 0.5);
    for (int i = 0; i < BAR_WIDTH; ++i) {
        bar[i] = i < filled ? '#' : '.';
    }
    bar[BAR_WIDTH] = '\0';
    // The carriage return goes back over the old line and the escape erases what a longer one
    // left. There is no newline, hence the flush.
    std::fprintf(out_, "\r%-6s [%s] %3d%%  %s\033[K", label, bar,
                 static_cast<int>(fraction * 100 + 0.5), detail);
    std::fflush(out_);
    drawn_ = true;
}

void ProgressBar::show(uint32_t frames, double showSeconds, bool ended) {
    if (!due("show", ended)) {
        return;
    }
    // due() has just set last_ to now, so this is the time since the phase began.
    const double wall = std::chrono::duration<double>(last_ - start_).count();
    char detail[96];
    std::snprintf(detail, sizeof detail, "frame %u, %.1f s of show, %.1fx real time", frames,
                  showSeconds, wall > 0 ? showSeconds / wall : 0.0);
    draw("show", ended ? 1.0 : static_cast<double>(frames) / EXPECTED_SHOW_FRAMES, detail);
}

void ProgressBar::audio(uint64_t samples, uint64_t total, bool force) {
    if (!due("audio", force)) {
        return;
    }
    char detail[64];
    std::snprintf(detail, sizeof detail, "%.1f s of %.1f s rendered",
                  static_cast<double>(samples) / sound::SAMPLE_RATE_HZ,
                  static_cast<double>(total) / sound::SAMPLE_RATE_HZ);
    // With nothing to render the bar is full, which also avoids dividing by zero.
    draw("audio", total > 0 ? static_cast<double>(samples) / static_cast<double>(total) : 1.0,
         detail);
}

void ProgressBar::video(uint64_t frames, uint64_t total, bool force) {
    if (!due("video", force)) {
        return;
    }
    char detail[64];
    std::snprintf(detail, sizeof detail, "frame %llu of %llu",
                  static_cast<unsigned long long>(frames), static_cast<unsigned long long>(total));
    draw("video", total > 0 ? static_cast<double>(frames) / static_cast<double>(total) : 1.0,
         detail);
}

void ProgressBar::finish() {
    if (enabled_ && drawn_) {
        std::fputc('\n', out_);
        std::fflush(out_);
        // Cleared so that a second call, such as the destructor's, adds no empty line.
        drawn_ = false;
    }
}

} // namespace host::capture
