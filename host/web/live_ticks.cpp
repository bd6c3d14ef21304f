// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/web/live_ticks.h"

#include "host/app/scan_code.h"
#include "host/web/page_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host::web {

namespace {

using app::scan_code::ESC_PRESSED;
// Longest sleep without a look at the clock, should no news come.
constexpr double LONGEST_WAIT_MS = 50;

} // namespace

LiveTicks::LiveTicks(platform::Machine& machine, SoundPump& pump, PagePicture& picture,
                     std::vector<app::ScriptedKey> keys)
    : machine_(machine), frameBoundary_(machine.keyboard()), pump_(pump), picture_(picture),
      keys_([this](uint8_t code) { sendToShow(code); }), script_(std::move(keys)) {
    machine_.setTickSource(this);
}

LiveTicks::~LiveTicks() {
    machine_.setTickSource(nullptr);
}

void LiveTicks::idleUntilTick() {
    if (frameBoundary_.beginsFrame()) {
        // Display memory and the DAC hold the finished frame now: it is
        // shown when the tick it was drawn for is heard.
        picture_.draw(machine_.vga().memory(), machine_.vga().dac());
        page_publish_frame(picture_.pixels(), picture_.width(), picture_.height(),
                           static_cast<double>(frameDue_));
        script_.frameBegins(frames_++, [this](uint8_t code) { return keyEvent(code); });
    }
    for (;;) {
        if (stopWanted_ && !stopSent_) {
            // The show ends as if Esc were pressed: in order, exit code 0.
            if (paused_) {
                togglePause();
            }
            keyEvent(ESC_PRESSED);
            stopSent_ = true;
        }
        const double heard = page_heard_samples();
        if (!paused_ && pump_.runUntil(static_cast<uint64_t>(heard) + LEAD_SAMPLES) > 0) {
            break;
        }
        // Until the next tick is due; paused, until the page has news.
        const double toNext =
            paused_ ? LONGEST_WAIT_MS
                    : (static_cast<double>(pump_.nextTickSample()) - LEAD_SAMPLES - heard) *
                          1000.0 / SoundPump::RATE_HZ;
        page_wait(static_cast<int>(std::clamp(std::ceil(toNext), 1.0, LONGEST_WAIT_MS)));
    }
    // The frame drawn next is for the tick just run.
    frameDue_ = pump_.latestTickSample();
}

PageKey LiveTicks::keyDown(const char* code, bool repeat) {
    const PageKey key = keys_.down(code, repeat);
    if (key == PageKey::Pause) {
        togglePause();
    }
    return key;
}

void LiveTicks::keyUp(const char* code) {
    keys_.up(code);
}

void LiveTicks::sendToShow(uint8_t code) {
    // Esc also ends a pause, so that it ends the show at once.
    if (code == ESC_PRESSED && paused_) {
        togglePause();
    }
    keyEvent(code);
}

// Keys reach the show only while it waits for a frame's ticks, so an event
// now is polled at the end of this frame's wait, as a script's event for
// this frame is.
bool LiveTicks::keyEvent(uint8_t code) {
    const uint32_t frame = frames_ > 0 ? frames_ - 1 : 0;
    char item[16];
    std::snprintf(item, sizeof item, "%s%u:%02X", keyScript_.empty() ? "" : ",", frame, code);
    keyScript_ += item;
    return machine_.keyboard().keyEvent(code);
}

// The show's time stops: no ticks, so the picture holds and the music
// stands; nothing the show sees changes, so it resumes where it was.
void LiveTicks::togglePause() {
    paused_ = !paused_;
    page_set_paused(paused_ ? 1 : 0);
}

} // namespace host::web
