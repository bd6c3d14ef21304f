// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/scan_code.h"

namespace host::app {

namespace {

// Works out the bytes a key sends when pressed and released. Plain and extended keys share
// codeBytes, which sets the break bit for a release: make code 39h gives 39 and then B9, with E0
// before each if extended. Pause and Print Screen have fixed sequences, and a key of kind None
// gives count 0.
scan_code::Bytes codeBytes(scan_code::Key key, uint8_t breakBit) {
    const auto code = static_cast<uint8_t>(key.make | breakBit);
    switch (key.kind) {
    case scan_code::Key::Kind::Plain:
        return {{code}, 1};
    case scan_code::Key::Kind::Extended:
        return {{scan_code::EXTENDED_PREFIX, code}, 2};
    default:
        return {{}, 0};
    }
}

} // namespace

scan_code::Bytes scan_code::onPress(Key key) {
    switch (key.kind) {
    case Key::Kind::Pause:
        // Pause sends its whole press and release at once, and nothing later.
        return {{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, 6};
    case Key::Kind::PrintScreen:
        return {{0xE0, 0x2A, 0xE0, 0x37}, 4};
    default:
        return codeBytes(key, 0);
    }
}

scan_code::Bytes scan_code::onRelease(Key key) {
    switch (key.kind) {
    case Key::Kind::Pause:
        return {{}, 0};
    case Key::Kind::PrintScreen:
        return {{0xE0, 0xB7, 0xE0, 0xAA}, 4};
    default:
        return codeBytes(key, BREAK_BIT);
    }
}

} // namespace host::app
