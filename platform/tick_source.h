// SPDX-License-Identifier: GPL-2.0-or-later
// Whatever delivers timer ticks: an audio callback, a clock thread, or
// virtual time. The show's wait for a tick ends up here.
#pragma once

namespace platform {

class TickSource {
  public:
    virtual ~TickSource() = default;
    // Returns once at least one more timer interrupt has been delivered (or
    // the host has something else the waiting thread must do).
    virtual void idleUntilTick() = 0;
};

} // namespace platform
