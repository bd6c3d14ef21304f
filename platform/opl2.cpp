// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/opl2.h"

namespace platform {

Opl2::Opl2(PortBus& bus) : ports_(bus, ADDRESS_PORT, 2, *this) {}

uint8_t Opl2::readPort(uint16_t port) {
    // An OPL2's status with both timers idle reads 06h; the data port is write only.
    return port == ADDRESS_PORT ? 0x06 : 0xFF;
}

void Opl2::writePort(uint16_t port, uint8_t value) {
    if (port == ADDRESS_PORT) {
        address_ = value;
        return;
    }
    registers_[address_] = value;
    if (sink_) {
        sink_->oplWrite(address_, value);
    }
}

} // namespace platform
