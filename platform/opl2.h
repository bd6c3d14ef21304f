// SPDX-License-Identifier: GPL-2.0-or-later
// The OPL2 FM chip's two ports: register select at 388h, data at 389h. Every
// complete write goes to a sink: a recorder here, an emulator in the hosts.
#pragma once

#include "platform/port_bus.h"

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

class OplSink {
  public:
    virtual ~OplSink() = default;
    virtual void oplWrite(uint8_t reg, uint8_t value) = 0;
};

class Opl2 : public PortDevice {
  public:
    static constexpr uint16_t ADDRESS_PORT = 0x388;
    static constexpr uint16_t DATA_PORT = 0x389;

    explicit Opl2(PortBus& bus);

    // Where writes go; nullptr drops them. The device does not own the sink.
    void setSink(OplSink* sink) { sink_ = sink; }
    // What each register was last written with.
    const std::array<uint8_t, 256>& registers() const { return registers_; }

    uint8_t readPort(uint16_t port) override;
    void writePort(uint16_t port, uint8_t value) override;

  private:
    OplSink* sink_ = nullptr;
    uint8_t address_ = 0;
    std::array<uint8_t, 256> registers_{};
    PortClaim ports_;
};

} // namespace platform
