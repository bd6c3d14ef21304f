// SPDX-License-Identifier: GPL-2.0-or-later
// Where a frame of the show begins, as a tick source sees it: the show polls
// the keyboard's status once a frame, just before it waits for the frame's
// ticks, so the first idle after a status read (and the first idle of the
// run) is the start of a frame wait. The PC itself knows nothing of frames;
// both tick sources that need to (virtual time, the live host) ask one of
// these at every idle.
#pragma once

#include "platform/keyboard_controller.h"

#include <cstdint>

namespace platform {

class FrameBoundary {
  public:
    explicit FrameBoundary(const KeyboardController& keyboard) : keyboard_(keyboard) {}

    // Called at every idle: whether a frame wait begins here.
    bool beginsFrame() {
        const uint32_t reads = keyboard_.statusReads();
        const bool begins = !idledBefore_ || reads != readsSeen_;
        idledBefore_ = true;
        readsSeen_ = reads;
        return begins;
    }

  private:
    const KeyboardController& keyboard_;
    uint32_t readsSeen_ = 0;
    bool idledBefore_ = false;
};

} // namespace platform
