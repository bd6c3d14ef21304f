// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/key_names.h"

#include "host/app/scan_code.h"

#include <cctype>
#include <cstdio>

namespace host::app {

namespace {

using scan_code::BREAK_BIT;
constexpr const char* RELEASED = "-up";

struct Named {
    const char* name;
    uint8_t code;
};

// Key positions of a US layout. The digits, the letters a to f and F1 to F9
// are left out: a script reads those names as hexadecimal scan codes, as it
// always has, so they are written by code.
constexpr Named KEYS[] = {
    {"esc", 0x01},       {"minus", 0x0C},      {"equals", 0x0D},      {"backspace", 0x0E},
    {"tab", 0x0F},       {"q", 0x10},          {"w", 0x11},           {"r", 0x13},
    {"t", 0x14},         {"y", 0x15},          {"u", 0x16},           {"i", 0x17},
    {"o", 0x18},         {"p", 0x19},          {"leftbracket", 0x1A}, {"rightbracket", 0x1B},
    {"enter", 0x1C},     {"ctrl", 0x1D},       {"s", 0x1F},           {"g", 0x22},
    {"h", 0x23},         {"j", 0x24},          {"k", 0x25},           {"l", 0x26},
    {"semicolon", 0x27}, {"apostrophe", 0x28}, {"grave", 0x29},       {"shift", 0x2A},
    {"backslash", 0x2B}, {"z", 0x2C},          {"x", 0x2D},           {"v", 0x2F},
    {"n", 0x31},         {"m", 0x32},          {"comma", 0x33},       {"period", 0x34},
    {"slash", 0x35},     {"rightshift", 0x36}, {"alt", 0x38},         {"space", 0x39},
    {"capslock", 0x3A},  {"f10", 0x44},        {"f11", 0x57},         {"f12", 0x58},
};

std::string lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

} // namespace

std::optional<uint8_t> scanCodeNamed(const std::string& name) {
    std::string key = lower(name);
    uint8_t released = 0;
    if (key.size() > 3 && key.ends_with(RELEASED)) {
        key.resize(key.size() - 3);
        released = BREAK_BIT;
    }
    for (const Named& k : KEYS) {
        if (key == k.name) {
            return static_cast<uint8_t>(k.code | released);
        }
    }
    return std::nullopt;
}

std::string scanCodeText(uint8_t code) {
    // A prefix's high bit is no release.
    if (code != 0xE0 && code != 0xE1) {
        for (const Named& k : KEYS) {
            if (k.code == (code & ~BREAK_BIT)) {
                return std::string(k.name) + ((code & BREAK_BIT) ? RELEASED : "");
            }
        }
    }
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", code);
    return hex;
}

} // namespace host::app
