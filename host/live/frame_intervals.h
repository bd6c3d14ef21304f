// SPDX-License-Identifier: GPL-2.0-or-later
// When each frame reached the screen, kept for the timing report: the spread
// of the intervals between frames is what a viewer sees as judder. Room for
// the times is taken up front, so logging allocates nothing while the show runs.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

namespace host::live {

class FrameIntervals {
  public:
    using Clock = std::chrono::steady_clock;

    // Keeps the first capacity presents (0: logs nothing).
    explicit FrameIntervals(std::size_t capacity) { times_.reserve(capacity); }

    void presented(Clock::time_point when) {
        if (times_.size() < times_.capacity()) {
            times_.push_back(when);
        }
    }
    // The show goes on after a pause: the interval to the next present is
    // the pause's, no frame's, and is left out.
    void resumed() {
        if (times_.size() < times_.capacity() && !times_.empty() && times_.back() != RESUMED) {
            times_.push_back(RESUMED);
            ++resumes_;
        }
    }
    std::size_t presents() const { return times_.size() - resumes_; }

    struct Spread {
        std::size_t intervals = 0;
        double medianMs = 0;
        double lowMs = 0;  // 1st percentile
        double highMs = 0; // 99th percentile
        double longestMs = 0;
        double withinShare = 0; // of intervals within the tolerance of the goal
    };
    // The intervals between successive presents, against a goal interval.
    Spread spread(double goalMs, double toleranceMs) const;

  private:
    // Stands in the log where the show resumed.
    static constexpr Clock::time_point RESUMED = Clock::time_point::min();

    std::vector<Clock::time_point> times_;
    std::size_t resumes_ = 0;
};

} // namespace host::live
