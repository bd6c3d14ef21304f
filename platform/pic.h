// SPDX-License-Identifier: GPL-2.0-or-later
// The 8259 interrupt controller: end of interrupt and the mask register.
#pragma once

#include "platform/port_bus.h"

#include <atomic>
#include <cstdint>

namespace platform {

class Pic : public PortDevice {
  public:
    static constexpr uint16_t COMMAND_PORT = 0x20;
    static constexpr uint16_t MASK_PORT = 0x21;
    static constexpr uint8_t END_OF_INTERRUPT = 0x20;

    explicit Pic(PortBus& bus);

    uint8_t mask() const { return mask_.load(std::memory_order_acquire); }
    bool irqMasked(int irq) const { return (mask() >> irq) & 1; }
    uint32_t endOfInterrupts() const { return eoiCount_.load(std::memory_order_acquire); }

    uint8_t readPort(uint16_t port) override;
    void writePort(uint16_t port, uint8_t value) override;

  private:
    // Timer, keyboard, cascade and floppy open, as a BIOS leaves it.
    std::atomic<uint8_t> mask_{0xB8};
    std::atomic<uint32_t> eoiCount_{0};
    PortClaim ports_;
};

} // namespace platform
