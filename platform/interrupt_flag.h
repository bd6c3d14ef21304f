// SPDX-License-Identifier: GPL-2.0-or-later
// The processor's interrupt flag, shared by the show's thread and whatever
// thread delivers timer ticks. Clearing it is taking a lock; like CLI, taking
// it again on the same thread changes nothing, and one STI gives it back.
#pragma once

#include <atomic>
#include <thread>

namespace platform {

class InterruptFlag {
  public:
    void disable();
    void enable();
    bool disabledOnThisThread() const;

  private:
    std::atomic<std::thread::id> owner_{};
};

// Keeps interrupts disabled for its lifetime (restoring the previous state).
class InterruptsDisabled {
  public:
    explicit InterruptsDisabled(InterruptFlag& flag)
        : flag_(flag), wasDisabled_(flag.disabledOnThisThread()) {
        flag_.disable();
    }
    ~InterruptsDisabled() {
        if (!wasDisabled_) {
            flag_.enable();
        }
    }
    InterruptsDisabled(const InterruptsDisabled&) = delete;
    InterruptsDisabled& operator=(const InterruptsDisabled&) = delete;

  private:
    InterruptFlag& flag_;
    bool wasDisabled_;
};

} // namespace platform
