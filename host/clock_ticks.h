// Real time from the monotonic clock: a wait for a tick sleeps until the next
// tick is due at the rate the PIT is programmed for, then delivers it. The
// schedule is kept in whole PIT input cycles, so it never drifts.
#pragma once

#include "platform/machine.h"
#include "platform/tick_source.h"

#include <chrono>
#include <cstdint>

class ClockTicks : public platform::TickSource {
  public:
    explicit ClockTicks(platform::Machine& machine);
    ~ClockTicks() override;
    ClockTicks(const ClockTicks&) = delete;
    ClockTicks& operator=(const ClockTicks&) = delete;

    void idleUntilTick() override;

  private:
    platform::Machine& machine_;
    std::chrono::steady_clock::time_point origin_;
    uint64_t cyclesDue_ = 0; // PIT input cycles from origin to the next tick
};
