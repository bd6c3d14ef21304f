// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/opl.h"

#include "platform/pc.h"

#include <cstring>

// Sends register values to the chip, with delay reads after the address and after the data. Since
// oplWrite leaves oplImage alone, a direct write lasts only until the next flush if the image
// differs: a key-off written as 00h is followed by the image's key-on.
uint8_t oplImage[256];
uint8_t oplWritten[256];

namespace {
constexpr uint8_t FIRST_LEVEL_REGISTER = 0x40;
constexpr uint8_t LAST_LEVEL_REGISTER = 0x5F;
constexpr uint8_t MOST_ATTENUATED = 0x3F;
} // namespace

void oplDelay(uint8_t count) {
    for (uint8_t i = 0; i < count; ++i) {
        inPort(OPL_DELAY_PORT);
    }
}

void oplWrite(uint8_t reg, uint8_t value) {
    oplWritten[reg] = value;
    outPort(OPL_ADDRESS_PORT, reg);
    oplDelay(ADDRESS_DELAY_READS);
    outPort(OPL_DATA_PORT, value);
    oplDelay(DATA_DELAY_READS);
}

void oplResetRegisters() {
    // The counter is wider than a byte, as a uint8_t would wrap from FFh to 0 and never end the
    // loop.
    for (unsigned reg = 0x01; reg <= 0xFF; ++reg) {
        const bool level = reg >= FIRST_LEVEL_REGISTER && reg <= LAST_LEVEL_REGISTER;
        oplWrite(static_cast<uint8_t>(reg), level ? MOST_ATTENUATED : 0x00);
    }
}

void oplFlush() {
    for (unsigned reg = 0x00; reg <= 0xFF; ++reg) {
        if (oplImage[reg] != oplWritten[reg]) {
            oplWrite(static_cast<uint8_t>(reg), oplImage[reg]);
        }
    }
}

void resetOplState() {
    std::memset(oplImage, 0, sizeof oplImage);
    std::memset(oplWritten, 0, sizeof oplWritten);
}
