// SPDX-License-Identifier: GPL-2.0-or-later
// Timer ticks from the monotonic clock, for a run without an audio device: a
// thread of its own sleeps until each tick is due at the rate the PIT is
// programmed for, runs the timer interrupt and rings the doorbell. The
// schedule is kept in whole PIT input cycles, so it never drifts; a pause
// moves it on by the time it lasted.
#pragma once

#include "host/live/ticks/doorbell.h"
#include "host/live/ticks/latest_tick.h"
#include "platform/machine.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace host::live {

class ClockThread {
  public:
    ClockThread(platform::Machine& machine, Doorbell& ticked);
    ~ClockThread();
    ClockThread(const ClockThread&) = delete;
    ClockThread& operator=(const ClockThread&) = delete;

    // When the latest tick was due.
    const LatestTick& tickDue() const { return tickDue_; }

    // While paused no tick is fired; on resuming the tick that was coming
    // comes as much later as the pause lasted.
    void setPaused(bool paused);

  private:
    void run();

    platform::Machine& machine_;
    Doorbell& ticked_;
    std::mutex mutex_;
    std::condition_variable stopRequested_;
    bool stopping_ = false;
    bool paused_ = false;
    LatestTick tickDue_;
    std::thread thread_;
};

} // namespace host::live
