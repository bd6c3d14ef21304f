// SPDX-License-Identifier: GPL-2.0-or-later
// Virtual time: a wait for a tick delivers the next tick at once. Tests and
// the capture host run the show on it as fast as the processor goes.
#pragma once

#include "platform/frame_boundary.h"
#include "platform/machine.h"
#include "platform/tick_source.h"

#include <cstdint>
#include <functional>

namespace platform {

class VirtualTicks : public TickSource {
  public:
    explicit VirtualTicks(Machine& machine);
    ~VirtualTicks() override;
    VirtualTicks(const VirtualTicks&) = delete;
    VirtualTicks& operator=(const VirtualTicks&) = delete;

    void idleUntilTick() override;

    // Called at the start of every frame wait with the frame's number (the
    // first is 0), before its first tick.
    void setFrameObserver(std::function<void(uint32_t frame)> observer) {
        frameObserver_ = std::move(observer);
    }
    // Called before each tick is delivered, with its number (the first is 1).
    void setTickObserver(std::function<void(uint64_t tick)> observer) {
        tickObserver_ = std::move(observer);
    }
    // A run that would go past this many ticks throws instead of spinning for ever.
    void setTickLimit(uint64_t limit) { tickLimit_ = limit; }

    uint64_t ticks() const { return ticks_; }
    uint32_t frames() const { return frames_; }

  private:
    Machine& machine_;
    FrameBoundary frameBoundary_;
    std::function<void(uint32_t)> frameObserver_;
    std::function<void(uint64_t)> tickObserver_;
    uint64_t ticks_ = 0;
    uint32_t frames_ = 0;
    uint64_t tickLimit_ = UINT64_MAX;
};

} // namespace platform
