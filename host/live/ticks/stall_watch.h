// SPDX-License-Identifier: GPL-2.0-or-later
// Whether the sound card's callbacks have stopped coming while SDL still
// thinks the device plays (a driver blocked in a write): none for longer
// than the limit, and still none after the watcher has itself watched for
// the limit again. So a process stopped and continued, which freezes the
// callbacks and the watcher alike, is no stall: the next callback comes
// within a period of the watcher's first look.
#pragma once

#include <chrono>

namespace host::live {

class StallWatch {
  public:
    using Clock = std::chrono::steady_clock;

    explicit StallWatch(Clock::duration limit) : limit_(limit) {}

    // A look at now, the latest callback having begun at lastCallback;
    // true once the callbacks have stalled.
    bool stalled(Clock::time_point now, Clock::time_point lastCallback) {
        if (now - lastCallback <= limit_) {
            stale_ = false;
            return false;
        }
        if (!stale_ || staleSince_ < lastCallback) {
            stale_ = true;
            staleSince_ = now;
        }
        return now - staleSince_ >= limit_;
    }

  private:
    Clock::duration limit_;
    bool stale_ = false;             // the last look found no recent callback
    Clock::time_point staleSince_{}; // since that look
};

} // namespace host::live
