// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/picture/dac_colours.h"

namespace host::picture {

// Packs 256 DAC entries of three bytes each into opaque ARGB pixels, widening each 6-bit level to
// eight bits, so 32 becomes 130; dac must hold 768 bytes.
std::array<uint32_t, 256> dacColours(const uint8_t* dac) {
    std::array<uint32_t, 256> colours{};
    for (int i = 0; i < 256; ++i) {
        colours[i] = 0xFF000000u | uint32_t(dacLevelTo8Bit(dac[i * 3])) << 16 |
                     uint32_t(dacLevelTo8Bit(dac[i * 3 + 1])) << 8 | dacLevelTo8Bit(dac[i * 3 + 2]);
    }
    return colours;
}

std::array<uint32_t, 256> dacColours(const std::array<uint8_t, 768>& dac) {
    return dacColours(dac.data());
}

} // namespace host::picture
