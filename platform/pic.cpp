// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/pic.h"

namespace platform {

// Keeps the interrupt mask and a count of end-of-interrupt commands in atomics, so the thread
// delivering ticks can test the mask while another writes it.
Pic::Pic(PortBus& bus) : ports_(bus, COMMAND_PORT, 2, *this) {}

uint8_t Pic::readPort(uint16_t port) {
    return port == MASK_PORT ? mask() : 0x00;
}

void Pic::writePort(uint16_t port, uint8_t value) {
    if (port == MASK_PORT) {
        mask_.store(value, std::memory_order_release);
    } else if (value == END_OF_INTERRUPT) {
        eoiCount_.fetch_add(1, std::memory_order_acq_rel);
    }
}

} // namespace platform
