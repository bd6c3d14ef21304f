// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/show_thread.h"

#include "host/app/scan_code.h"
#include "host/app/stop_signals.h"
#include "host/app/window_keys.h"
#include "host/live/video/display_watch.h"
#include "show/show.h"

#include <cstdio>
#include <thread>

namespace host::live {

namespace {

constexpr uint8_t MODE_GRAPHICS = 0x13;
using app::scan_code::ESC_PRESSED;
// Longest the show's thread sleeps without looking at the window, should the
// ticks ever stop coming.
constexpr auto LONGEST_IDLE = std::chrono::milliseconds(100);
// A frame is shown this long after the tick it was drawn for is due: room
// for the drawing, so every frame keeps the same distance from its tick.
constexpr auto PRESENT_AFTER_TICK = std::chrono::milliseconds(4);
// Well short of a frame, whatever the clocks say: a tick that comes during
// the hold only counts towards the next frame.
constexpr auto LONGEST_HOLD = std::chrono::milliseconds(25);
// While paused no tick wakes the show's thread: it looks at the window this often.
constexpr auto PAUSED_LOOK = std::chrono::milliseconds(16);

WindowSettings windowSettings(const app::Options& options) {
    return WindowSettings{
        SHOW_TITLE, options.scale, options.fullscreen, options.crt ? Look::Crt : Look::Sharp,
        options.aspect == app::Aspect::Square ? picture::SQUARE_PIXELS : picture::FOUR_THREE};
}

} // namespace

ShowThread::ShowThread(platform::Machine& machine, const app::Options& options, Doorbell& ticked,
                       TickedAudio* audio, MidiOut* midi, const sound::SoundingNotes& sounding,
                       std::vector<std::string> warnings, Clock::time_point start, bool timing,
                       KeyRecord* record)
    : machine_(machine), frameBoundary_(machine.keyboard()), ticked_(ticked), audio_(audio),
      midi_(midi), sounding_(sounding), timing_(start, timing),
      window_(windowSettings(options), timing_, std::move(warnings)),
      ticks_(machine, ticked, audio, timing_, options.audioDevice, options.audioBufferFrames),
      record_(record),
      events_([this](uint8_t code) { keyForShow(code); }, [this](HostKey key) { hostKey(key); }) {
    if (!ticks_.openingWarning().empty()) {
        window_.warn(ticks_.openingWarning());
    }
    machine_.setTickSource(this);
    machine_.vga().setModeObserver([this](uint8_t mode) { modeSet(mode); });
}

ShowThread::~ShowThread() {
    machine_.vga().setModeObserver(nullptr);
    machine_.setTickSource(nullptr);
    window_.close();
    ticks_.stop();
}

void ShowThread::idleUntilTick() {
    const bool frameBegins = frameBoundary_.beginsFrame();
    if (frameBegins && record_ != nullptr) {
        record_->frameBegins();
    }
    if (window_.checkLost()) {
        quitWanted_ = true;
    }
    presentAndPump(frameBegins);
    if (const std::string line = ticks_.watch(); !line.empty()) {
        window_.warn(line);
    }
    if (app::StopSignals::caught().load() != 0) {
        quitWanted_ = true;
    }
    if (quitWanted_ && !quitSent_) {
        // The show ends as if Esc were pressed: in order, exit code 0. The
        // Esc goes ahead of any keys still waiting, so the end comes at the
        // next frame however many were typed.
        setPaused(false);
        giveShow(ESC_PRESSED, true);
        quitSent_ = true;
    }
    ticksSeen_ = ticked_.waitPast(ticksSeen_, paused_ ? PAUSED_LOOK : LONGEST_IDLE);
    // The frame drawn next is for the tick just seen.
    frameDue_ = ticks_.latestTick().latest() + PRESENT_AFTER_TICK;
}

void ShowThread::presentAndPump(bool frameBegins) {
    LiveWindow* window = window_.get();
    if (window == nullptr) {
        return;
    }
    try {
        const DisplayCalls calls;
        if (frameBegins) {
            holdForFrameDue();
            // Display memory and the DAC hold the finished frame now.
            window->present(machine_.vga().memory(), machine_.vga().dac());
            timing_.framePresented();
        }
        if (events_.pump(*window, machine_.vga())) {
            quitWanted_ = true;
        }
    } catch (const DisplayGone&) {
        window_.displayGone();
        quitWanted_ = true;
    }
}

// Every key but the host's goes to the show, paused or not, in the order
// typed; Esc also ends a pause, and is never the key a full keyboard drops:
// it then goes ahead of those waiting, so it ends the show at once.
void ShowThread::keyForShow(uint8_t code) {
    if (code == ESC_PRESSED) {
        setPaused(false);
        escGiven_ = true;
        // A typed Esc that finds the keyboard full goes ahead of what waits.
        giveShow(code, machine_.keyboard().pending() >= platform::KeyboardController::BUFFER_BYTES);
        return;
    }
    giveShow(code);
}

void ShowThread::giveShow(uint8_t code, bool first) {
    if (first) {
        machine_.keyboard().keyEventFirst(code);
    } else {
        machine_.keyboard().keyEvent(code);
    }
    if (record_ != nullptr) {
        record_->key(code);
    }
}

void ShowThread::hostKey(HostKey key) {
    LiveWindow* window = window_.get();
    if (key == HostKey::Pause) {
        setPaused(!paused_);
    } else if (key == HostKey::KeysHelp) {
        std::fputs(app::windowKeysText().c_str(), stderr);
    } else if (key == HostKey::Mute) {
        setMuted(!muted_);
    } else if (key == HostKey::Screenshot && window != nullptr) {
        const picture::Rect area = window->shownArea();
        if (area.w > 0 && area.h > 0) {
            screenshots_.take(machine_.vga().memory(), machine_.vga().dac(), area.w, area.h,
                              window->look());
            if (record_ != nullptr) {
                record_->screenshot();
            }
        }
    }
}

// The show's time stops: no ticks (from the sound card or the clock thread),
// so the picture holds and the music stands; the FM chip gives silence and
// the MIDI port's notes are silenced. Nothing the show sees changes, so it
// resumes exactly where it was. The built-in synthesizer renders in the same
// callback as the FM chip, so it stands and resumes with it.
void ShowThread::setPaused(bool paused) {
    if (paused == paused_) {
        return;
    }
    paused_ = paused;
    if (midi_ != nullptr && !paused) {
        // Struck again before the ticks come back, so they come first.
        platform::InterruptsDisabled cli(machine_.interruptFlag());
        sounding_.strikeAgain(*midi_);
    }
    if (audio_ != nullptr) {
        audio_->setPaused(paused);
    }
    ticks_.setPaused(paused);
    if (!paused) {
        timing_.resumed();
    }
    if (midi_ != nullptr && paused) {
        // After whatever the music wrote before, as the port got it.
        platform::InterruptsDisabled cli(machine_.interruptFlag());
        sounding_.silence(*midi_);
    }
    showState();
}

// What the speakers play goes silent; the show, its ticks, the music and the
// MIDI port go on, so unmuted it is heard where it has got to.
void ShowThread::setMuted(bool muted) {
    muted_ = muted;
    if (audio_ != nullptr) {
        audio_->setMuted(muted);
    }
    showState();
}

void ShowThread::showState() {
    if (LiveWindow* window = window_.get()) {
        const char* state = paused_ && muted_ ? " (paused, muted)"
                            : paused_         ? " (paused)"
                            : muted_          ? " (muted)"
                                              : "";
        window->setTitle((std::string(SHOW_TITLE) + state).c_str());
    }
}

// Ticks reach this thread in bunches, as each audio callback renders them;
// shown at once, frames would alternate between three and four callbacks
// apart. So each waits for its tick's due time.
void ShowThread::holdForFrameDue() const {
    const auto now = Clock::now();
    if (frameDue_ > now && frameDue_ - now <= LONGEST_HOLD) {
        std::this_thread::sleep_until(frameDue_);
    }
}

void ShowThread::modeSet(uint8_t mode) {
    if (mode != MODE_GRAPHICS) {
        window_.close();
        return;
    }
    if (!window_.open() && window_.noDisplay()) {
        nothingToShowOn();
    }
}

void ShowThread::nothingToShowOn() {
    quitWanted_ = true;
    // Nothing to watch, so nothing to hear either while it ends.
    platform::InterruptsDisabled cli(machine_.interruptFlag());
    machine_.opl().setSink(nullptr);
    machine_.mpu().setSink(nullptr);
}

} // namespace host::live
