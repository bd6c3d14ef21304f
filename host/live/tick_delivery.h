// SPDX-License-Identifier: GPL-2.0-or-later
// Who delivers the timer ticks live: the sound card's callback while there
// is one (TickedAudio renders the sound and runs each tick at its sample),
// else a clock thread, from the start when no device opens or from the next
// tick when the device is lost or stops calling back (the show then goes on
// silent). A pause stops whichever it is.
#pragma once

#include "host/live/ticks/audio_output.h"
#include "host/live/ticks/clock_thread.h"
#include "host/live/ticks/doorbell.h"
#include "host/live/ticks/latest_tick.h"
#include "host/live/ticks/stall_watch.h"
#include "host/live/ticks/ticked_audio.h"
#include "host/live/timing_report.h"
#include "platform/machine.h"

#include <memory>
#include <optional>
#include <string>

namespace host::live {

class TickDelivery {
  public:
    // audio: the sound to play, or null for none.
    TickDelivery(platform::Machine& machine, Doorbell& ticked, TickedAudio* audio,
                 TimingReport& timing, const std::string& device = "", uint32_t frames = 0);
    ~TickDelivery() { stop(); }
    TickDelivery(const TickDelivery&) = delete;
    TickDelivery& operator=(const TickDelivery&) = delete;

    // A line for the user when the sound card could not be had, or empty.
    const std::string& openingWarning() const { return openingWarning_; }
    // When the latest tick was due, whoever delivered it.
    const LatestTick& latestTick() const { return *latest_; }
    // Looks at the sound card: lost or stalled, the clock thread takes over
    // and the line for the user is returned; else empty.
    std::string watch();
    void setPaused(bool paused);
    // The ticks stop here, before the machine they tick goes.
    void stop();

    // Whether a stalled sound card was given up in this process: its thread
    // may sit on output that exit() would flush into it, waiting for ever.
    static bool abandonedAny();

  private:
    void closeAudio();
    std::string clockTakesOver(const std::string& line);

    platform::Machine& machine_;
    Doorbell& ticked_;
    TimingReport& timing_;
    std::unique_ptr<AudioOutput> audioOutput_;
    StallWatch audioStall_;
    std::optional<ClockThread> clock_;
    const LatestTick* latest_ = nullptr;
    std::string openingWarning_;
    bool paused_ = false;
};

} // namespace host::live
