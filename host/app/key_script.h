// SPDX-License-Identifier: GPL-2.0-or-later
// A capture's scripted key events, as --keys gives them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::app {

// A scan code that joins the keyboard controller's queue before a frame polls.
struct ScriptedKey {
    uint32_t frame;
    uint8_t code;
    bool operator==(const ScriptedKey&) const = default;
};

// Parses "F:CODE,F:CODE,..." (F decimal, CODE hexadecimal).
bool parseKeyScript(const std::string& text, std::vector<ScriptedKey>& keys, std::string& error);

} // namespace host::app
