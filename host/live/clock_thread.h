// Timer ticks from the monotonic clock, for a run without an audio device: a
// thread of its own sleeps until each tick is due at the rate the PIT is
// programmed for, runs the timer interrupt and rings the doorbell. The
// schedule is kept in whole PIT input cycles, so it never drifts.
#pragma once

#include "host/live/doorbell.h"
#include "platform/machine.h"

#include <condition_variable>
#include <mutex>
#include <thread>

class ClockThread {
  public:
    ClockThread(platform::Machine& machine, Doorbell& ticked);
    ~ClockThread();
    ClockThread(const ClockThread&) = delete;
    ClockThread& operator=(const ClockThread&) = delete;

  private:
    void run();

    platform::Machine& machine_;
    Doorbell& ticked_;
    std::mutex mutex_;
    std::condition_variable stopRequested_;
    bool stopping_ = false;
    std::thread thread_;
};
