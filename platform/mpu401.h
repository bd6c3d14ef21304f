// SPDX-License-Identifier: GPL-2.0-or-later
// An MPU-401 in UART mode: status/command at 331h, data at 330h. It answers
// each command with an acknowledge byte (FEh); in UART mode every data byte
// goes to the MIDI sink. An absent interface owns no ports, so its status
// reads FFh: bits 6 and 7 always set.
#pragma once

#include "platform/port_bus.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace platform {

class MidiSink {
  public:
    virtual ~MidiSink() = default;
    virtual void midiByte(uint8_t byte) = 0;
};

class Mpu401 : public PortDevice {
  public:
    static constexpr uint16_t DATA_PORT = 0x330;
    static constexpr uint16_t STATUS_PORT = 0x331;
    static constexpr uint8_t OUTPUT_BUSY = 0x40;
    static constexpr uint8_t INPUT_EMPTY = 0x80;
    static constexpr uint8_t ACKNOWLEDGE = 0xFE;

    Mpu401(PortBus& bus, bool present);

    bool present() const { return present_; }
    bool uartMode() const { return uart_; }
    void setSink(MidiSink* sink) { sink_ = sink; }

    uint8_t readPort(uint16_t port) override;
    void writePort(uint16_t port, uint8_t value) override;

  private:
    bool present_;
    bool uart_ = false;
    std::deque<uint8_t> input_;
    MidiSink* sink_ = nullptr;
    PortClaim ports_;
};

} // namespace platform
