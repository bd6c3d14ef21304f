// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/frame_intervals.h"

#include <algorithm>
#include <cmath>

namespace host::live {

namespace {

// Nearest rank of sorted values: the smallest with at least share of them at or below it.
double rank(const std::vector<double>& sorted, double share) {
    const auto n = sorted.size();
    // Ranks count from 1: for five values and a share of 0.5, 2.5 rounds up to rank 3, index 2.
    // The clamp keeps a share of 0 at the first value; the list must not be empty.
    const auto r = static_cast<std::size_t>(std::ceil(share * static_cast<double>(n)));
    return sorted[std::clamp<std::size_t>(r, 1, n) - 1];
}

} // namespace

FrameIntervals::Spread FrameIntervals::spread(double goalMs, double toleranceMs) const {
    Spread s;
    if (times_.size() < 2) {
        return s;
    }
    std::vector<double> ms;
    ms.reserve(times_.size() - 1);
    for (std::size_t i = 1; i < times_.size(); ++i) {
        // A pause leaves present, RESUMED, present in the log, and both gaps touching the mark are
        // dropped.
        if (times_[i] != RESUMED && times_[i - 1] != RESUMED) {
            ms.push_back(
                std::chrono::duration<double, std::milli>(times_[i] - times_[i - 1]).count());
        }
    }
    // Two entries can still give no interval, as when one present is followed by RESUMED.
    // Returning here avoids dividing by zero below.
    if (ms.empty()) {
        return s;
    }
    s.intervals = ms.size();
    s.withinShare =
        double(std::count_if(ms.begin(), ms.end(),
                             [&](double v) { return std::abs(v - goalMs) <= toleranceMs; })) /
        double(ms.size());
    std::sort(ms.begin(), ms.end());
    s.medianMs = rank(ms, 0.5);
    s.lowMs = rank(ms, 0.01);
    s.highMs = rank(ms, 0.99);
    s.longestMs = ms.back();
    return s;
}

} // namespace host::live
