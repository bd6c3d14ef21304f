// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/mpu401.h"

namespace platform {

// Queues an acknowledge for each command and passes data bytes to the sink while UART mode is on.
// Command 3Fh turns the mode on and FFh turns it off; data written outside it, or with no sink
// set, is dropped.
Mpu401::Mpu401(PortBus& bus, bool present) : present_(present) {
    if (present) {
        ports_ = PortClaim(bus, DATA_PORT, 2, *this);
    }
}

uint8_t Mpu401::readPort(uint16_t port) {
    // OUTPUT_BUSY stays clear, so status reads BFh with no input and 3Fh with some.
    if (port == STATUS_PORT) {
        // Always ready to take a byte; input empty unless an acknowledge waits.
        return static_cast<uint8_t>(0x3F | (input_.empty() ? INPUT_EMPTY : 0));
    }
    if (input_.empty()) {
        return ACKNOWLEDGE;
    }
    const uint8_t byte = input_.front();
    input_.pop_front();
    return byte;
}

void Mpu401::writePort(uint16_t port, uint8_t value) {
    if (port == STATUS_PORT) {
        if (value == 0xFF) {
            uart_ = false;
            // Drops unread acknowledges, so exactly one waits after this command.
            input_.clear();
        } else if (value == 0x3F) {
            uart_ = true;
        }
        input_.push_back(ACKNOWLEDGE);
        return;
    }
    if (uart_ && sink_) {
        sink_->midiByte(value);
    }
}

} // namespace platform
