// SPDX-License-Identifier: GPL-2.0-or-later
// The VGA as far as the show uses it: mode set, display memory, the DAC's
// write (and read) ports, and port 3C0h, which the music reads as a delay.
#pragma once

#include "platform/port_bus.h"

#include <array>
#include <cstdint>
#include <functional>

namespace platform {

class Vga : public PortDevice {
  public:
    static constexpr uint16_t ATTRIBUTE_PORT = 0x3C0;
    static constexpr uint16_t DAC_READ_INDEX_PORT = 0x3C7;
    static constexpr uint16_t DAC_WRITE_INDEX_PORT = 0x3C8;
    static constexpr uint16_t DAC_DATA_PORT = 0x3C9;

    explicit Vga(PortBus& bus);

    // The BIOS mode set: 13h clears the display memory; the DAC keeps its levels.
    void setMode(uint8_t mode);
    uint8_t mode() const { return mode_; }
    // Called after every mode set, with the new mode.
    void setModeObserver(std::function<void(uint8_t)> observer) {
        modeObserver_ = std::move(observer);
    }

    uint8_t* memory() { return memory_.data(); }
    const uint8_t* memory() const { return memory_.data(); }
    // 256 entries of R, G, B as 6-bit levels.
    const std::array<uint8_t, 768>& dac() const { return dac_; }

    uint8_t readPort(uint16_t port) override;
    void writePort(uint16_t port, uint8_t value) override;

  private:
    std::array<uint8_t, 65536> memory_{};
    std::array<uint8_t, 768> dac_{};
    uint8_t mode_ = 0x03;
    uint8_t writeIndex_ = 0;
    uint8_t writeComponent_ = 0;
    uint8_t readIndex_ = 0;
    uint8_t readComponent_ = 0;
    std::function<void(uint8_t)> modeObserver_;
    PortClaim attribute_;
    PortClaim dacPorts_;
};

} // namespace platform
