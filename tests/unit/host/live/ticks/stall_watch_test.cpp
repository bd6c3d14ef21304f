// SPDX-License-Identifier: GPL-2.0-or-later
// Telling a sound card that stopped calling back from one that is only late,
// and from a process that was stopped and continued.
#include "host/live/ticks/stall_watch.h"

#include <gtest/gtest.h>

#include <vector>

using namespace host;

namespace {

using namespace std::chrono_literals;
using Clock = live::StallWatch::Clock;

struct Look {
    Clock::duration at;           // when the watcher looks
    Clock::duration lastCallback; // when the latest callback began by then
    bool stalled;
};

} // namespace

TEST(StallWatch, StallsOnlyAfterTheLimitTwiceWithoutACallback) {
    struct Case {
        const char* what;
        std::vector<Look> looks;
    };
    const std::vector<Case> cases = {
        {"callbacks every 10 ms",
         {{0ms, 0ms, false}, {100ms, 95ms, false}, {200ms, 192ms, false}, {300ms, 299ms, false}}},
        {"one late callback",
         {{0ms, 0ms, false}, {150ms, 10ms, false}, {180ms, 175ms, false}, {290ms, 285ms, false}}},
        {"the callbacks stop",
         {{0ms, 0ms, false},
          {100ms, 10ms, false},
          {150ms, 10ms, false},
          {200ms, 10ms, false},
          {250ms, 10ms, true}}},
        {"a process stopped for a second, then continued",
         {{0ms, 0ms, false}, {1000ms, 0ms, false}, {1010ms, 1005ms, false}}},
        {"callbacks that stop again after a late one",
         {{0ms, 0ms, false},
          {150ms, 10ms, false},
          {200ms, 190ms, false},
          {400ms, 190ms, false},
          {500ms, 190ms, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        live::StallWatch watch(100ms);
        const Clock::time_point origin{};
        for (const Look& look : c.looks) {
            EXPECT_EQ(watch.stalled(origin + look.at, origin + look.lastCallback), look.stalled)
                << "at " << std::chrono::duration_cast<std::chrono::milliseconds>(look.at).count()
                << " ms";
        }
    }
}
