// SPDX-License-Identifier: GPL-2.0-or-later
// The 8042 keyboard controller (data 60h, status 64h) and the system control
// port 61h. Scan codes wait in the controller, oldest first, while IRQ1 is
// masked; while it is open the BIOS takes them and the show never sees them.
// Like a real keyboard it holds only a few: what comes while its buffer is
// full is dropped, so a flood of keys can never stand between the show and
// the next key it is sent.
#pragma once

#include "platform/pic.h"
#include "platform/port_bus.h"

#include <cstdint>
#include <deque>

namespace platform {

class KeyboardController : public PortDevice {
  public:
    static constexpr uint16_t DATA_PORT = 0x60;
    static constexpr uint16_t SYSTEM_CONTROL_PORT = 0x61;
    static constexpr uint16_t STATUS_PORT = 0x64;
    static constexpr uint8_t OUTPUT_BUFFER_FULL = 0x01;
    // The scan codes waiting to be read: the 16 bytes a PC/AT keyboard
    // buffers, the controller's one output byte counted among them.
    static constexpr std::size_t BUFFER_BYTES = 16;

    KeyboardController(PortBus& bus, const Pic& pic);

    // A scan code from the keyboard (make, break or E0h prefix); false when
    // the buffer was full and it was dropped.
    bool keyEvent(uint8_t scanCode);
    // A scan code put ahead of every one waiting (the host's own Esc when
    // it ends the show), dropping the newest if the buffer is full.
    void keyEventFirst(uint8_t scanCode);

    std::size_t pending() const { return queue_.size(); }
    // Codes the BIOS consumed because IRQ1 was open.
    uint32_t biosConsumed() const { return biosConsumed_; }
    // Codes dropped because the buffer was full.
    uint32_t dropped() const { return dropped_; }
    // Reads of the status port so far.
    uint32_t statusReads() const { return statusReads_; }

    uint8_t readPort(uint16_t port) override;
    void writePort(uint16_t port, uint8_t value) override;

  private:
    const Pic& pic_;
    std::deque<uint8_t> queue_;
    uint8_t lastData_ = 0;
    uint8_t systemControl_ = 0x00;
    uint32_t biosConsumed_ = 0;
    uint32_t dropped_ = 0;
    uint32_t statusReads_ = 0;
    PortClaim data_;
    PortClaim status_;
};

} // namespace platform
