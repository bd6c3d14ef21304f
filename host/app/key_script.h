// SPDX-License-Identifier: GPL-2.0-or-later
// A capture's scripted key events, as --keys gives them.
#pragma once

#include <cstdint>
#include <functional>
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

// Hands a script's keys out, each before its frame polls: told each frame as
// it begins, it sends that frame's codes in the order the script gives them.
// send says whether the keyboard took the code; what it had no room for is
// dropped, as a keyboard drops it, and counted.
class KeyScript {
  public:
    explicit KeyScript(std::vector<ScriptedKey> keys);
    void frameBegins(uint32_t frame, const std::function<bool(uint8_t code)>& send);

    // Codes the keyboard had no room for, and the frame of the first.
    uint32_t dropped() const { return dropped_; }
    uint32_t firstDropped() const { return firstDropped_; }

  private:
    std::vector<ScriptedKey> keys_;
    std::size_t next_ = 0;
    uint32_t dropped_ = 0;
    uint32_t firstDropped_ = 0;
};

} // namespace host::app
