// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/web/page_keys.h"

#include <gtest/gtest.h>

using host::web::PageKey;
using host::web::PageKeys;

namespace {

using Bytes = std::vector<uint8_t>;

// Stands in for the page: sent collects the bytes the show would hear, pageKeys the keys that
// down() kept for the page.
struct Keys {
    Bytes sent;
    std::vector<PageKey> pageKeys;
    // The callback holds this, so a Keys must stay where it was built: a copy would go on filling
    // the first one's sent.
    PageKeys keys{[this](uint8_t code) { sent.push_back(code); }};

    void down(const char* code, bool repeat = false) {
        const PageKey key = keys.down(code, repeat);
        if (key != PageKey::None) {
            pageKeys.push_back(key);
        }
    }
    void up(const char* code) { keys.up(code); }
    void tap(const char* code) {
        down(code);
        up(code);
    }
};

} // namespace

// A release repeats the press with 80h added to the code and the E0h prefix unchanged, so
// ArrowUp's 48h becomes C8h. PrintScreen's release takes its two codes in reverse order, Pause
// sends all its bytes on the press, and a name without a code gives empty lists.
TEST(PageKeys, SetOneCodesByTheKeysPlace) {
    const struct {
        const char* code;
        Bytes press, release;
    } cases[] = {
        {"Escape", {0x01}, {0x81}},
        {"Space", {0x39}, {0xB9}},
        {"KeyA", {0x1E}, {0x9E}},
        {"KeyZ", {0x2C}, {0xAC}},
        {"Enter", {0x1C}, {0x9C}},
        {"F12", {0x58}, {0xD8}},
        {"AltRight", {0xE0, 0x38}, {0xE0, 0xB8}},
        {"NumpadEnter", {0xE0, 0x1C}, {0xE0, 0x9C}},
        {"ArrowUp", {0xE0, 0x48}, {0xE0, 0xC8}},
        {"Numpad8", {0x48}, {0xC8}},
        {"IntlBackslash", {0x56}, {0xD6}},
        {"PrintScreen", {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
        {"Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
        {"MediaPlayPause", {}, {}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(host::web::scanCodesOnPress(c.code), c.press);
        EXPECT_EQ(host::web::scanCodesOnRelease(c.code), c.release);
    }
}

TEST(PageKeys, AHeldKeyIsOnePressHoweverLongItRepeats) {
    Keys k;
    k.down("KeyA");
    k.down("KeyA", true);
    k.down("KeyA", true);
    // A keydown without the repeat flag for a key already down (some
    // browsers after a focus change) is no new press either.
    k.down("KeyA");
    k.up("KeyA");
    k.tap("ArrowUp");
    EXPECT_EQ(k.sent, (Bytes{0x1E, 0x9E, 0xE0, 0x48, 0xE0, 0xC8}));
}

TEST(PageKeys, ModifiersWaitForAnotherKeyOrTheirOwnRelease) {
    Keys k;
    k.down("ControlLeft");
    k.down("ControlLeft", true);
    EXPECT_TRUE(k.sent.empty());
    // Released without another key in between, the held-back press goes out now, just ahead of its
    // release.
    k.up("ControlLeft");
    EXPECT_EQ(k.sent, (Bytes{0x1D, 0x9D}));

    Keys both;
    both.down("ControlLeft");
    both.down("AltRight");
    // A key that is no modifier lets the waiting ones out before it, in the order they were
    // pressed.
    both.down("KeyQ");
    EXPECT_EQ(both.sent, (Bytes{0x1D, 0xE0, 0x38, 0x10}));
}

TEST(PageKeys, ThePagesKeysAndTheirModifiersNeverReachTheShow) {
    const struct {
        const char* modifier;
        const char* key;
        PageKey expected;
    } cases[] = {
        {"AltLeft", "Enter", PageKey::Fullscreen},
        {"AltRight", "NumpadEnter", PageKey::Fullscreen},
        {"ControlLeft", "F5", PageKey::Screenshot},
        {"ControlRight", "F6", PageKey::CrtLook},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Keys k;
        k.down(c.modifier);
        k.down(c.key);
        // The releases must be swallowed as well, or the show would hear a key go up whose press
        // it was not sent.
        k.up(c.key);
        k.up(c.modifier);
        EXPECT_EQ(k.pageKeys, std::vector<PageKey>{c.expected});
        EXPECT_TRUE(k.sent.empty());
    }
    Keys pause;
    pause.tap("Pause");
    EXPECT_EQ(pause.pageKeys, std::vector<PageKey>{PageKey::Pause});
    EXPECT_TRUE(pause.sent.empty());
    // Without their modifier, Enter, F5 and F6 are keys like any other.
    Keys plain;
    plain.tap("Enter");
    plain.tap("F5");
    EXPECT_TRUE(plain.pageKeys.empty());
    EXPECT_EQ(plain.sent, (Bytes{0x1C, 0x9C, 0x3F, 0xBF}));
}

TEST(PageKeys, LosingTheKeyboardReleasesWhatTheShowHeardPressed) {
    Keys k;
    k.down("KeyS");
    k.down("ShiftLeft");
    k.down("AltLeft"); // held back: the desktop's Alt+Tab, say
    // S and Shift were sent and get their releases here, in the order pressed; Alt was still
    // waiting, so neither its press nor a release goes out.
    k.keys.focusLost();
    EXPECT_EQ(k.sent, (Bytes{0x1F, 0x2A, 0x9F, 0xAA}));
    // Their releases, should they come later, are nothing new.
    k.up("KeyS");
    k.up("AltLeft");
    EXPECT_EQ(k.sent.size(), 4u);
    // The key counts as up again, so a new press is sent and not taken for a repeat.
    k.tap("KeyS");
    EXPECT_EQ(k.sent, (Bytes{0x1F, 0x2A, 0x9F, 0xAA, 0x1F, 0x9F}));
}
