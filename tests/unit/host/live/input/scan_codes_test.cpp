// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/input/scan_codes.h"

#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace host;

namespace {

using Bytes = std::vector<uint8_t>;

// These helpers copy the counted bytes of a ScanBytes into a vector, so that a comparison covers
// the length as well as the codes. One test holds chosen keys to a fixed table, odd ones such as
// Pause included; the other goes through every SDL scancode and looks for clashes and for releases
// that do not match their presses.
Bytes pressBytes(SDL_Scancode key) {
    const live::ScanBytes s = live::scanBytesOnPress(key);
    return Bytes(s.bytes, s.bytes + s.count);
}

Bytes releaseBytes(SDL_Scancode key) {
    const live::ScanBytes s = live::scanBytesOnRelease(key);
    return Bytes(s.bytes, s.bytes + s.count);
}

} // namespace

TEST(ScanCodes, SetOneCodesForPressAndRelease) {
    const struct {
        SDL_Scancode key;
        Bytes press, release;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
        {SDL_SCANCODE_SPACE, {0x39}, {0xB9}},
        {SDL_SCANCODE_A, {0x1E}, {0x9E}},
        {SDL_SCANCODE_Z, {0x2C}, {0xAC}},
        {SDL_SCANCODE_RETURN, {0x1C}, {0x9C}},
        {SDL_SCANCODE_F12, {0x58}, {0xD8}},
        {SDL_SCANCODE_LALT, {0x38}, {0xB8}},
        {SDL_SCANCODE_RALT, {0xE0, 0x38}, {0xE0, 0xB8}},
        {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
        {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
        {SDL_SCANCODE_KP_DIVIDE, {0xE0, 0x35}, {0xE0, 0xB5}},
        {SDL_SCANCODE_KP_7, {0x47}, {0xC7}},
        {SDL_SCANCODE_HOME, {0xE0, 0x47}, {0xE0, 0xC7}},
        {SDL_SCANCODE_RIGHT, {0xE0, 0x4D}, {0xE0, 0xCD}},
        {SDL_SCANCODE_LGUI, {0xE0, 0x5B}, {0xE0, 0xDB}},
        {SDL_SCANCODE_PAUSE, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
        {SDL_SCANCODE_PRINTSCREEN, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
        {SDL_SCANCODE_KP_EQUALSAS400, {}, {}}, // no such key on a PC
        {SDL_SCANCODE_UNKNOWN, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pressBytes(c.key), c.press) << SDL_GetScancodeName(c.key);
        EXPECT_EQ(releaseBytes(c.key), c.release) << SDL_GetScancodeName(c.key);
    }
}

TEST(ScanCodes, NoTwoKeysShareACodeButTheTwoNamesOfTheIsoKey) {
    std::map<Bytes, SDL_Scancode> seen;
    for (int k = 0; k < SDL_NUM_SCANCODES; ++k) {
        const SDL_Scancode key = SDL_Scancode(k);
        const Bytes press = pressBytes(key);
        // Keys with no code would all clash on the empty sequence. The second name of the ISO key
        // shares Backslash's code on purpose and is checked after the loop.
        if (press.empty() || key == SDL_SCANCODE_NONUSHASH) {
            continue;
        }
        // emplace refuses a sequence already in the map, and then seen[press] names the key that
        // had it first.
        EXPECT_TRUE(seen.emplace(press, key).second)
            << SDL_GetScancodeName(key) << " and " << SDL_GetScancodeName(seen[press]);
        // Pause (six bytes) and Print Screen (four) do not follow this rule, and the table above
        // covers them. For the rest, 0xE0 0x48 is released as 0xE0 0xC8.
        if (press.size() <= 2) {
            // A release is the press with bit 7 set, after the same prefix.
            Bytes release = press;
            release.back() |= 0x80;
            EXPECT_EQ(releaseBytes(key), release) << SDL_GetScancodeName(key);
        }
    }
    EXPECT_EQ(pressBytes(SDL_SCANCODE_NONUSHASH), pressBytes(SDL_SCANCODE_BACKSLASH));
}
