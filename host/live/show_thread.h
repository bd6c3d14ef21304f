// SPDX-License-Identifier: GPL-2.0-or-later
// What the show's thread does for the live host while the show waits for a
// tick: shows each finished frame a fixed moment after its tick is due,
// takes the window's events (the show's keys, the host's own), pauses and
// resumes the show's time, ends the show in order when asked (Esc, the
// window closed, a stop signal, the display gone), and sleeps on the
// doorbell the ticks ring. The window comes and goes with mode 13h.
#pragma once

#include "host/app/options.h"
#include "host/live/event_pump.h"
#include "host/live/key_record.h"
#include "host/live/midi/midi_out.h"
#include "host/live/mode_window.h"
#include "host/live/screenshot.h"
#include "host/live/tick_delivery.h"
#include "host/live/ticks/doorbell.h"
#include "host/live/ticks/ticked_audio.h"
#include "host/live/timing_report.h"
#include "host/sound/midi/sounding_notes.h"
#include "platform/frame_boundary.h"
#include "platform/machine.h"
#include "platform/tick_source.h"

#include <chrono>
#include <string>
#include <vector>

namespace host::live {

class ShowThread : public platform::TickSource {
  public:
    using Clock = std::chrono::steady_clock;

    // audio: the sound card's side, or null without sound; midi: the MIDI
    // port, or null; sounding: the notes the show left sounding, silenced at
    // the port while paused; warnings: lines held until the window is up.
    ShowThread(platform::Machine& machine, const app::Options& options, Doorbell& ticked,
               TickedAudio* audio, MidiOut* midi, const sound::SoundingNotes& sounding,
               std::vector<std::string> warnings, Clock::time_point start, bool timing,
               KeyRecord* record = nullptr);
    ~ShowThread() override;

    void idleUntilTick() override;

    // The ticks stop here, before the machine they tick goes.
    void stopTicks() { ticks_.stop(); }
    // The show reached mode 13h with no display to show it on, or lost it.
    bool noDisplay() const { return window_.noDisplay(); }
    const TimingReport& timing() const { return timing_; }
    // The viewer or the system asked the show to end (Esc, the window
    // closed, a stop signal, the display lost), rather than it ending itself.
    bool endAsked() const { return escGiven_ || quitWanted_; }

  private:
    void keyForShow(uint8_t code);
    // Every scan code the show gets goes through here (first: ahead of the
    // codes waiting), and into the key record.
    void giveShow(uint8_t code, bool first = false);
    void hostKey(HostKey key);
    void setPaused(bool paused);
    void setMuted(bool muted);
    // The window's title says whether the show is paused or muted.
    void showState();
    void holdForFrameDue() const;
    void presentAndPump(bool frameBegins);
    void modeSet(uint8_t mode);
    // Nothing to show the picture on: the show ends in order, unheard.
    void nothingToShowOn();

    platform::Machine& machine_;
    platform::FrameBoundary frameBoundary_;
    Doorbell& ticked_;
    TickedAudio* audio_;
    MidiOut* midi_;
    const sound::SoundingNotes& sounding_;
    TimingReport timing_;
    ModeWindow window_;
    TickDelivery ticks_;
    Screenshots screenshots_;
    KeyRecord* record_; // --record-keys, or null
    EventPump events_;
    uint32_t ticksSeen_ = 0;
    Clock::time_point frameDue_{};
    bool paused_ = false;
    bool muted_ = false;
    bool quitWanted_ = false;
    bool quitSent_ = false;
    bool escGiven_ = false;
};

} // namespace host::live
