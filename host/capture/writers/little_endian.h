// SPDX-License-Identifier: GPL-2.0-or-later
// Little-endian fields for the headers of the files the capture writes.
#pragma once

#include <cstdint>

namespace host::capture {

inline void putLe16(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

inline void putLe32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

inline void putBe32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
    }
}

} // namespace host::capture
