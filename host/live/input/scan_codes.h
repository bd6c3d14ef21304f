// SPDX-License-Identifier: GPL-2.0-or-later
// What a PC keyboard sends for a key, in scan code set 1: the make code on a
// press and on each typematic repeat, make + 80h on release, extended keys
// with an E0h prefix before each, and the two odd ones (Pause, Print Screen)
// as the long sequences real keyboards send.
#pragma once

#include <SDL2/SDL_scancode.h>

#include <cstddef>
#include <cstdint>

namespace host::live {

struct ScanBytes {
    uint8_t bytes[6];
    std::size_t count; // 0: no such key on a PC keyboard, or nothing is sent
};

ScanBytes scanBytesOnPress(SDL_Scancode key);
ScanBytes scanBytesOnRelease(SDL_Scancode key);

} // namespace host::live
