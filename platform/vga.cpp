// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/vga.h"

namespace platform {

// Answers port 3C0h and the three DAC ports from 3C7h, which one claim covers as a run. The DAC
// has separate read and write cursors, each an index plus a component, and writing an index port
// restarts its cursor at red.
Vga::Vga(PortBus& bus)
    : attribute_(bus, ATTRIBUTE_PORT, 1, *this), dacPorts_(bus, DAC_READ_INDEX_PORT, 3, *this) {}

void Vga::setMode(uint8_t mode) {
    mode_ = mode;
    if (mode == 0x13) {
        memory_.fill(0);
    }
    // Runs last, so the observer sees the new mode and memory already cleared for 13h.
    if (modeObserver_) {
        modeObserver_(mode);
    }
}

uint8_t Vga::readPort(uint16_t port) {
    switch (port) {
    case ATTRIBUTE_PORT:
        return 0x00;
    case DAC_READ_INDEX_PORT:
        return 0x00; // DAC state: write mode
    case DAC_WRITE_INDEX_PORT:
        return writeIndex_;
    case DAC_DATA_PORT: {
        // Index 2, component 1 reads byte 7, the green of entry 2.
        const uint8_t level = dac_[readIndex_ * 3 + readComponent_];
        if (++readComponent_ == 3) {
            readComponent_ = 0;
            // The 8-bit index wraps from 255 to 0, so the offset never passes 767.
            ++readIndex_;
        }
        return level;
    }
    default:
        return 0xFF;
    }
}

void Vga::writePort(uint16_t port, uint8_t value) {
    switch (port) {
    case DAC_READ_INDEX_PORT:
        readIndex_ = value;
        readComponent_ = 0;
        break;
    case DAC_WRITE_INDEX_PORT:
        writeIndex_ = value;
        writeComponent_ = 0;
        break;
    case DAC_DATA_PORT:
        // Only six bits of each level reach the converter; after blue the
        // index moves on by itself.
        dac_[writeIndex_ * 3 + writeComponent_] = value & 0x3F;
        if (++writeComponent_ == 3) {
            writeComponent_ = 0;
            ++writeIndex_;
        }
        break;
    default:
        break;
    }
}

} // namespace platform
