#include "host/clock_ticks.h"

#include <thread>

ClockTicks::ClockTicks(platform::Machine& machine)
    : machine_(machine), origin_(std::chrono::steady_clock::now()) {
    machine_.setTickSource(this);
}

ClockTicks::~ClockTicks() {
    machine_.setTickSource(nullptr);
}

void ClockTicks::idleUntilTick() {
    machine_.idleBeginsFrame();
    const auto now = std::chrono::steady_clock::now();
    cyclesDue_ += machine_.pit().divisor();
    const auto due = origin_ + std::chrono::nanoseconds(static_cast<int64_t>(
                                   cyclesDue_ * 1'000'000'000ull / platform::Pit::INPUT_HZ));
    if (due > now) {
        std::this_thread::sleep_until(due);
    } else if (now - due > std::chrono::milliseconds(250)) {
        // Far behind (a stopped process, a slow start): start the schedule
        // again from now instead of firing a burst of ticks.
        origin_ = now;
        cyclesDue_ = 0;
    }
    machine_.timerInterrupt();
}
