// SPDX-License-Identifier: GPL-2.0-or-later
// Names of the PC keyboard's main keys for key scripts (120:space,
// 121:space-up): the set-1 scan code a key sends when struck, and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host::app {

// The scan code a name stands for ("space" 39, "space-up" B9), or nothing.
std::optional<uint8_t> scanCodeNamed(const std::string& name);

// How a script writes the byte: the key's name where it has one that cannot
// be read as hexadecimal, else two hex digits ("1E" for A, "E0" for the
// extended keys' prefix).
std::string scanCodeText(uint8_t code);

} // namespace host::app
