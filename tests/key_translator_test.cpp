// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/input/key_translator.h"
#include "host/live/input/scan_codes.h"

#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace host;

namespace {

using Bytes = std::vector<uint8_t>;

// Copies only the first count bytes; a key without a code gives an empty list.
Bytes pressBytes(SDL_Scancode key) {
    const live::ScanBytes s = live::scanBytesOnPress(key);
    return Bytes(s.bytes, s.bytes + s.count);
}

Bytes releaseBytes(SDL_Scancode key) {
    const live::ScanBytes s = live::scanBytesOnRelease(key);
    return Bytes(s.bytes, s.bytes + s.count);
}

// Drives a translator as the window would and records both of its outputs: the bytes for the show
// and the keys the host keeps for itself.
struct Keys {
    Bytes sent;
    int toggles = 0;
    std::vector<live::HostKey> hostKeys;
    // The callback holds this object's address, so a Keys must stay where it was made. The byte
    // list is declared earlier and so exists before the translator that fills it.
    live::KeyTranslator translator{[this](uint8_t code) { sent.push_back(code); }};

    void down(SDL_Scancode k, bool repeat = false) {
        const live::HostKey host = translator.keyDown(k, repeat);
        // Adds 1 for a full-screen toggle and 0 for anything else.
        toggles += host == live::HostKey::Fullscreen;
        if (host != live::HostKey::None) {
            hostKeys.push_back(host);
        }
    }
    void up(SDL_Scancode k) { translator.keyUp(k); }
};

} // namespace

TEST(ScanCodes, SetOneCodesForPressAndRelease) {
    // A release is the last byte of the press with bit 7 set, so 1E becomes 9E and E0 38 becomes
    // E0 B8. Pause is the exception: it sends its make and break codes together when pressed and
    // nothing when let go.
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
        // Keys without a code would all share the empty list. The key skipped by name has the same
        // code as the backslash, which is checked after the loop.
        if (press.empty() || key == SDL_SCANCODE_NONUSHASH) {
            continue;
        }
        // emplace() refuses a code already in the map, and the message then names both keys.
        EXPECT_TRUE(seen.emplace(press, key).second)
            << SDL_GetScancodeName(key) << " and " << SDL_GetScancodeName(seen[press]);
        // Leaves out Pause, with six bytes, and Print Screen, with four, whose releases do not
        // follow the rule.
        if (press.size() <= 2) {
            // A release is the press with bit 7 set, after the same prefix.
            Bytes release = press;
            release.back() |= 0x80;
            EXPECT_EQ(releaseBytes(key), release) << SDL_GetScancodeName(key);
        }
    }
    EXPECT_EQ(pressBytes(SDL_SCANCODE_NONUSHASH), pressBytes(SDL_SCANCODE_BACKSLASH));
}

TEST(KeyTranslator, PlainKeysGoOutAtOnceAndRepeatTheirMakeCode) {
    Keys k;
    k.down(SDL_SCANCODE_A);
    k.down(SDL_SCANCODE_A, true);
    k.down(SDL_SCANCODE_A, true);
    k.up(SDL_SCANCODE_A);
    k.down(SDL_SCANCODE_UP);
    k.up(SDL_SCANCODE_UP);
    // Three make codes for the press and its two repeats but a single break code; the arrow key
    // carries its E0 prefix both ways.
    EXPECT_EQ(k.sent, (Bytes{0x1E, 0x1E, 0x1E, 0x9E, 0xE0, 0x48, 0xE0, 0xC8}));
    EXPECT_EQ(k.toggles, 0);
}

TEST(KeyTranslator, AModifierOnItsOwnGoesOutWhenReleased) {
    Keys k;
    k.down(SDL_SCANCODE_LCTRL);
    k.down(SDL_SCANCODE_LCTRL, true);
    // Ctrl may be the start of a shortcut for the host, so its press is held back, and a repeat
    // does not let it out.
    EXPECT_TRUE(k.sent.empty());
    k.up(SDL_SCANCODE_LCTRL);
    // Released with no other key struck, it was meant for the show, which now gets press and
    // release together.
    EXPECT_EQ(k.sent, (Bytes{0x1D, 0x9D}));
}

TEST(KeyTranslator, AModifierWithAnotherKeyGoesOutFirstInTheOrderStruck) {
    Keys k;
    k.down(SDL_SCANCODE_LCTRL);
    k.down(SDL_SCANCODE_RALT);
    k.down(SDL_SCANCODE_Q);
    // Q is no shortcut of the host, so both waiting modifiers go out before it, Ctrl first as it
    // was struck first.
    EXPECT_EQ(k.sent, (Bytes{0x1D, 0xE0, 0x38, 0x10}));
    k.down(SDL_SCANCODE_RALT, true); // told the show already: its repeats follow
    k.up(SDL_SCANCODE_Q);
    k.up(SDL_SCANCODE_LCTRL);
    k.up(SDL_SCANCODE_RALT);
    EXPECT_EQ(k.sent, (Bytes{0x1D, 0xE0, 0x38, 0x10, 0xE0, 0x38, 0x90, 0x9D, 0xE0, 0xB8}));
}

TEST(KeyTranslator, AltEnterTogglesAndTheShowHearsNothingOfIt) {
    Keys k;
    k.down(SDL_SCANCODE_LALT);
    k.down(SDL_SCANCODE_RETURN);
    // A held Enter must not flip the screen back and forth: the repeat is swallowed without a
    // second toggle.
    k.down(SDL_SCANCODE_RETURN, true);
    k.up(SDL_SCANCODE_RETURN);
    k.down(SDL_SCANCODE_KP_ENTER); // Alt still held: again
    k.up(SDL_SCANCODE_KP_ENTER);
    // Alt's press was used up by the shortcut, so its release must not send the pair a lone Alt
    // would.
    k.up(SDL_SCANCODE_LALT);
    EXPECT_TRUE(k.sent.empty());
    EXPECT_EQ(k.toggles, 2);
    // Enter without Alt is a key like any other.
    k.down(SDL_SCANCODE_RETURN);
    EXPECT_EQ(k.sent, (Bytes{0x1C}));
    EXPECT_EQ(k.toggles, 2);
}

TEST(KeyTranslator, AltEnterAfterTheShowWasToldOfAltStillReleasesAlt) {
    Keys k;
    k.down(SDL_SCANCODE_LALT);
    // X lets the waiting Alt out, so from here on the show takes Alt to be held.
    k.down(SDL_SCANCODE_X);
    k.up(SDL_SCANCODE_X);
    k.down(SDL_SCANCODE_RETURN);
    k.up(SDL_SCANCODE_RETURN);
    // Enter is still kept from the show, but this release must get through, or the show would
    // believe Alt was down for good.
    k.up(SDL_SCANCODE_LALT);
    EXPECT_EQ(k.sent, (Bytes{0x38, 0x2D, 0xAD, 0xB8}));
    EXPECT_EQ(k.toggles, 1);
}

TEST(KeyTranslator, AModifierWhoseShortcutTheDesktopTookSendsNothing) {
    Keys k;
    k.down(SDL_SCANCODE_LGUI);
    // Lets the waiting GUI key out too, so the show knows of two held keys when the focus goes.
    k.down(SDL_SCANCODE_SPACE); // struck before the window lost the keyboard
    k.down(SDL_SCANCODE_LALT);
    // Alt+Tab: the desktop takes Tab, and the window hears of Alt's release
    // only as the one SDL makes up when the keyboard goes.
    k.translator.setLosingFocus(true);
    // Without the flag this would look like Alt pressed and released on its own, and 38 B8 would
    // be sent.
    k.up(SDL_SCANCODE_LALT);
    // The show was told of these two presses, so their releases are sent even while the focus is
    // being lost.
    k.up(SDL_SCANCODE_SPACE);
    k.up(SDL_SCANCODE_LGUI);
    k.translator.setLosingFocus(false);
    EXPECT_EQ(k.sent, (Bytes{0xE0, 0x5B, 0x39, 0xB9, 0xE0, 0xDB}));
    // Nothing is left waiting.
    k.down(SDL_SCANCODE_B);
    EXPECT_EQ(k.sent.back(), 0x30);
    // Six bytes from before and B's one: the dropped Alt has not come out ahead of B.
    EXPECT_EQ(k.sent.size(), 7u);
}

TEST(KeyTranslator, ShiftIsAnOrdinaryKey) {
    Keys k;
    k.down(SDL_SCANCODE_LSHIFT);
    k.up(SDL_SCANCODE_LSHIFT);
    EXPECT_EQ(k.sent, (Bytes{0x2A, 0xAA}));
}

TEST(KeyTranslator, PauseCtrlF5AndCtrlF6AreTheHostsAndTheShowHearsNothingOfThem) {
    Keys k;
    k.down(SDL_SCANCODE_PAUSE);
    k.down(SDL_SCANCODE_PAUSE, true);
    k.up(SDL_SCANCODE_PAUSE);
    k.down(SDL_SCANCODE_LCTRL);
    k.down(SDL_SCANCODE_F5);
    k.down(SDL_SCANCODE_F5, true); // one screenshot for a held key
    k.up(SDL_SCANCODE_F5);
    k.down(SDL_SCANCODE_F6); // Ctrl still held: the look
    k.up(SDL_SCANCODE_F6);
    k.up(SDL_SCANCODE_LCTRL);
    k.down(SDL_SCANCODE_RCTRL);
    k.down(SDL_SCANCODE_F6);
    // Ctrl goes up before F6 here. F6's own release must be kept back all the same, since the show
    // never heard of its press.
    k.up(SDL_SCANCODE_RCTRL);
    k.up(SDL_SCANCODE_F6);
    EXPECT_TRUE(k.sent.empty()) << k.sent.size() << " bytes";
    EXPECT_EQ(k.hostKeys,
              (std::vector<live::HostKey>{live::HostKey::Pause, live::HostKey::Screenshot,
                                          live::HostKey::CrtLook, live::HostKey::CrtLook}));
    // Without Ctrl, F5 and F6 are keys like any other.
    k.down(SDL_SCANCODE_F5);
    k.up(SDL_SCANCODE_F5);
    k.down(SDL_SCANCODE_F6);
    // The last F6 is never released, hence the single 40 at the end.
    EXPECT_EQ(k.sent, (Bytes{0x3F, 0xBF, 0x40}));
    EXPECT_EQ(k.hostKeys.size(), 4u);
}

TEST(KeyTranslator, CtrlF5AfterTheShowWasToldOfCtrlStillReleasesCtrl) {
    Keys k;
    k.down(SDL_SCANCODE_LCTRL);
    k.down(SDL_SCANCODE_C); // Ctrl+C is the show's: Ctrl goes out
    k.up(SDL_SCANCODE_C);
    k.down(SDL_SCANCODE_F5);
    k.up(SDL_SCANCODE_F5);
    k.up(SDL_SCANCODE_LCTRL);
    // Ctrl's press and release surround the codes of C, with nothing of F5 between them.
    EXPECT_EQ(k.sent, (Bytes{0x1D, 0x2E, 0xAE, 0x9D}));
    EXPECT_EQ(k.hostKeys, (std::vector<live::HostKey>{live::HostKey::Screenshot}));
}

TEST(KeyTranslator, CtrlF5TwiceWithCtrlsReleaseTakenForARepeat) {
    Keys k;
    k.down(SDL_SCANCODE_LCTRL);
    k.down(SDL_SCANCODE_F5);
    k.up(SDL_SCANCODE_F5);
    // A fresh press of Ctrl can arrive marked as a repeat. It must neither reach the show nor stop
    // the next F5 from counting as a shortcut.
    k.down(SDL_SCANCODE_LCTRL, true);
    k.down(SDL_SCANCODE_F5);
    k.up(SDL_SCANCODE_F5);
    k.up(SDL_SCANCODE_LCTRL);
    EXPECT_TRUE(k.sent.empty());
    EXPECT_EQ(k.hostKeys,
              (std::vector<live::HostKey>{live::HostKey::Screenshot, live::HostKey::Screenshot}));
}

TEST(KeyTranslator, CtrlPPausesAsPauseDoesAndF1ListsTheKeysAndTheShowHearsNothingOfThem) {
    Keys k;
    k.down(SDL_SCANCODE_LCTRL);
    // Gives the same host key as Pause, so the rest of the host need not know which was struck.
    k.down(SDL_SCANCODE_P);
    k.up(SDL_SCANCODE_P);
    k.up(SDL_SCANCODE_LCTRL);
    k.down(SDL_SCANCODE_F1);
    // The repeat asks for no second list, so holding F1 counts once.
    k.down(SDL_SCANCODE_F1, true);
    k.up(SDL_SCANCODE_F1);
    EXPECT_TRUE(k.sent.empty()) << k.sent.size() << " bytes";
    EXPECT_EQ(k.hostKeys,
              (std::vector<live::HostKey>{live::HostKey::Pause, live::HostKey::KeysHelp}));
    // Without Ctrl, P is a key like any other.
    k.down(SDL_SCANCODE_P);
    k.up(SDL_SCANCODE_P);
    // The modifier is no longer held, so P's make and break codes both reach the show.
    EXPECT_EQ(k.sent, (Bytes{0x19, 0x99}));
}
