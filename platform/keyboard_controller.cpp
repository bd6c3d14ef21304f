// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/keyboard_controller.h"

namespace platform {

// Queues scan codes while IRQ1 is masked and hands them out one per read of the data port; with
// IRQ1 open they are only counted. The status port tells whether a code waits, and each read of it
// advances statusReads_, which FrameBoundary compares between idles. The first claim spans 60h and
// 61h, the second 64h alone.
KeyboardController::KeyboardController(PortBus& bus, const Pic& pic)
    : pic_(pic), data_(bus, DATA_PORT, 2, *this), status_(bus, STATUS_PORT, 1, *this) {}

bool KeyboardController::keyEvent(uint8_t scanCode) {
    // A code the BIOS takes also returns true, so false means only a full buffer.
    if (!pic_.irqMasked(1)) {
        ++biosConsumed_;
        return true;
    }
    if (queue_.size() >= BUFFER_BYTES) {
        ++dropped_;
        return false;
    }
    queue_.push_back(scanCode);
    return true;
}

void KeyboardController::keyEventFirst(uint8_t scanCode) {
    if (!pic_.irqMasked(1)) {
        ++biosConsumed_;
        return;
    }
    if (queue_.size() >= BUFFER_BYTES) {
        queue_.pop_back();
        ++dropped_;
    }
    queue_.push_front(scanCode);
}

uint8_t KeyboardController::readPort(uint16_t port) {
    switch (port) {
    case STATUS_PORT:
        ++statusReads_;
        // System flag and keyboard enabled, plus the output buffer state.
        return static_cast<uint8_t>(0x14 | (queue_.empty() ? 0 : OUTPUT_BUFFER_FULL));
    case DATA_PORT:
        if (!queue_.empty()) {
            lastData_ = queue_.front();
            queue_.pop_front();
        }
        // With nothing queued the last code is read again, or 0 before the first, so only the
        // status port tells a new code from a repeat.
        return lastData_;
    case SYSTEM_CONTROL_PORT:
        return systemControl_;
    default:
        return 0xFF;
    }
}

void KeyboardController::writePort(uint16_t port, uint8_t value) {
    if (port == SYSTEM_CONTROL_PORT) {
        systemControl_ = value;
    }
}

} // namespace platform
