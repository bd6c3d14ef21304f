// SPDX-License-Identifier: GPL-2.0-or-later
// Scripted key events, as --keys gives them and --record-keys writes them:
// FRAME:KEY items, KEY a hexadecimal scan code (39) or a key's name (space,
// space-up for its release), separated by commas; "@FILE" reads them from a
// file, where white space separates them too and '#' starts a comment to the
// line's end.
#pragma once

#include <cstddef>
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

// The most a key script file may hold.
constexpr std::size_t KEY_SCRIPT_LIMIT_BYTES = 4 * 1024 * 1024;

// Parses a script, or "@FILE" for the one in FILE.
bool parseKeyScript(const std::string& text, std::vector<ScriptedKey>& keys, std::string& error);

// One event as a script line: "120:space".
std::string keyScriptItem(const ScriptedKey& key);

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
