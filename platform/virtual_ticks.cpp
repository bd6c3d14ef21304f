// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/virtual_ticks.h"

#include <stdexcept>

namespace platform {

// Stands in for a clock by registering as the machine's tick source while it lives, each wait
// counting one tick and raising one timer interrupt.
VirtualTicks::VirtualTicks(Machine& machine)
    : machine_(machine), frameBoundary_(machine.keyboard()) {
    machine_.setTickSource(this);
}

VirtualTicks::~VirtualTicks() {
    machine_.setTickSource(nullptr);
}

void VirtualTicks::idleUntilTick() {
    if (frameBoundary_.beginsFrame()) {
        if (frameObserver_) {
            frameObserver_(frames_);
        }
        ++frames_;
    }
    // With a limit of 3, the fourth wait throws before its tick is counted.
    if (ticks_ >= tickLimit_) {
        throw std::runtime_error("virtual time ran past its tick limit");
    }
    ++ticks_;
    if (tickObserver_) {
        tickObserver_(ticks_);
    }
    machine_.timerInterrupt();
}

} // namespace platform
