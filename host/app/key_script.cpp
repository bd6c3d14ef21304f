// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/key_script.h"

#include <charconv>
#include <sstream>

namespace host::app {

namespace {

bool parseNumber(const std::string& text, int base, uint32_t& value) {
    if (text.empty()) {
        return false;
    }
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    return ec == std::errc() && ptr == end;
}

} // namespace

bool parseKeyScript(const std::string& text, std::vector<ScriptedKey>& keys, std::string& error) {
    std::stringstream items(text);
    std::string item;
    keys.clear();
    if (text.empty()) {
        error = "--keys needs at least one FRAME:CODE item";
        return false;
    }
    while (std::getline(items, item, ',')) {
        const auto colon = item.find(':');
        uint32_t frame = 0;
        uint32_t code = 0;
        if (colon == std::string::npos || !parseNumber(item.substr(0, colon), 10, frame) ||
            !parseNumber(item.substr(colon + 1), 16, code) || code > 0xFF) {
            error = "bad key event \"" + item +
                    "\" in --keys: expected FRAME:CODE, a decimal frame and a hex scan code "
                    "(for example 120:39)";
            return false;
        }
        keys.push_back(ScriptedKey{frame, static_cast<uint8_t>(code)});
    }
    if (!text.empty() && text.back() == ',') {
        error = "bad key event \"\" in --keys: trailing comma";
        return false;
    }
    return true;
}

} // namespace host::app
