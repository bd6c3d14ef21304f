// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/ticks/clock_thread.h"

#include <chrono>
#include <cstdint>

#include "host/sound/tick_schedule.h"

namespace host::live {

// thread_ is declared last, so the mutex and flags run() uses exist before it starts.
ClockThread::ClockThread(platform::Machine& machine, Doorbell& ticked)
    : machine_(machine), ticked_(ticked), thread_([this] { run(); }) {}

ClockThread::~ClockThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopRequested_.notify_one();
    thread_.join();
}

void ClockThread::setPaused(bool paused) {
    {
        std::lock_guard lock(mutex_);
        paused_ = paused;
    }
    stopRequested_.notify_one();
}

void ClockThread::run() {
    using Clock = std::chrono::steady_clock;
    auto origin = Clock::now();
    sound::TickSchedule schedule; // from origin to the next tick
    std::unique_lock lock(mutex_);
    // Worked out from the cycle total since origin, so rounding to nanoseconds doesn't add up from
    // tick to tick.
    auto dueAt = [&] {
        return origin + std::chrono::nanoseconds(static_cast<int64_t>(
                            schedule.cycles() * 1'000'000'000ull / platform::Pit::INPUT_HZ));
    };
    while (!stopping_) {
        // The divisor is read once per tick: a new rate counts from the next tick scheduled, not
        // the one awaited.
        schedule.advance(machine_.pit().divisor());
        auto due = dueAt();
        while (stopRequested_.wait_until(lock, due, [this] { return stopping_ || paused_; })) {
            if (stopping_) {
                return;
            }
            const auto pausedAt = Clock::now();
            stopRequested_.wait(lock, [this] { return stopping_ || !paused_; });
            if (stopping_) {
                return;
            }
            // Paused 5 ms before the tick and resumed 2 s later, it is again 5 ms away.
            origin += Clock::now() - pausedAt;
            due = dueAt();
        }
        const auto now = Clock::now();
        if (now - due > std::chrono::milliseconds(250)) {
            // Far behind (a stopped process): start the schedule again from
            // now instead of firing a burst of ticks.
            origin = now;
            schedule = {};
        }
        // Unlocked so setPaused() needn't wait for the interrupt; a tick already past here still
        // fires after a pause is set.
        lock.unlock();
        // Set before the doorbell rings, so the thread it wakes finds this tick's due time.
        tickDue_.set(due);
        machine_.timerInterrupt();
        ticked_.ring();
        lock.lock();
    }
}

} // namespace host::live
