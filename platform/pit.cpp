// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/pit.h"

namespace platform {

// Turns byte writes to channel 0 into a divisor, read according to the last command. In two-byte
// access the first byte waits in lowByte_, so divisor_ never shows a half-written value.
Pit::Pit(PortBus& bus)
    : channel0_(bus, CHANNEL0_PORT, 1, *this), commandClaim_(bus, COMMAND_PORT, 1, *this) {}

uint8_t Pit::readPort(uint16_t) {
    return 0x00;
}

void Pit::writePort(uint16_t port, uint8_t value) {
    if (port == COMMAND_PORT) {
        // Only channel 0 with low-then-high access is modelled; a new command
        // restarts the byte sequence.
        command_ = value;
        lowByteNext_ = true;
        return;
    }
    // Bits 4 and 5 choose the access: 1 takes a low byte, 2 a high byte, the rest low then high.
    const uint8_t access = (command_ >> 4) & 3;
    if (access == 1) {
        divisor_.store(value ? value : 65536, std::memory_order_release);
    } else if (access == 2) {
        divisor_.store(value ? uint32_t{value} << 8 : 65536, std::memory_order_release);
    } else if (lowByteNext_) {
        lowByte_ = value;
        lowByteNext_ = false;
    } else {
        // Bytes 00h then 40h give 4000h, or 16384; a zero result stands for 65536.
        const uint32_t d = lowByte_ | (uint32_t{value} << 8);
        divisor_.store(d ? d : 65536, std::memory_order_release);
        lowByteNext_ = true;
    }
}

} // namespace platform
