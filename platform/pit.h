// SPDX-License-Identifier: GPL-2.0-or-later
// Channel 0 of the programmable interval timer: its divisor sets the tick rate.
#pragma once

#include "platform/port_bus.h"

#include <atomic>
#include <cstdint>

namespace platform {

class Pit : public PortDevice {
  public:
    static constexpr uint16_t CHANNEL0_PORT = 0x40;
    static constexpr uint16_t COMMAND_PORT = 0x43;
    static constexpr uint32_t INPUT_HZ = 1193182;

    explicit Pit(PortBus& bus);

    // The divisor in force; a programmed 0 counts as 65,536.
    uint32_t divisor() const { return divisor_.load(std::memory_order_acquire); }
    double rateHz() const { return double(INPUT_HZ) / divisor(); }

    uint8_t readPort(uint16_t port) override;
    void writePort(uint16_t port, uint8_t value) override;

  private:
    std::atomic<uint32_t> divisor_{65536};
    uint8_t command_ = 0x36;
    bool lowByteNext_ = true;
    uint8_t lowByte_ = 0;
    PortClaim channel0_;
    PortClaim commandClaim_;
};

} // namespace platform
