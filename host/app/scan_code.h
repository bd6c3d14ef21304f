// SPDX-License-Identifier: GPL-2.0-or-later
// What a PC keyboard sends for a key, in scan code set 1, for every host:
// the make code on a press (and on each typematic repeat), make + 80h on
// release, an extended key's codes each after an E0h prefix, and the two
// odd keys (Pause, Print Screen) as the long sequences real keyboards send.
// Each host finds the key from its own kind of key event; the bytes are
// worked out here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::app::scan_code {

constexpr uint8_t BREAK_BIT = 0x80;
constexpr uint8_t EXTENDED_PREFIX = 0xE0;
// Esc pressed: the key that ends the show.
constexpr uint8_t ESC_PRESSED = 0x01;

// A key's place on a PC keyboard.
struct Key {
    enum class Kind : uint8_t { None, Plain, Extended, Pause, PrintScreen };
    Kind kind = Kind::None; // None: no such key on a PC keyboard
    uint8_t make = 0;       // of a Plain or Extended key
};

struct Bytes {
    uint8_t bytes[6];
    std::size_t count; // 0: nothing is sent
};

Bytes onPress(Key key);
Bytes onRelease(Key key);

} // namespace host::app::scan_code
