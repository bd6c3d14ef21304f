// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/input/key_translator.h"

#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

#include <vector>

using namespace host;

namespace {

using Bytes = std::vector<uint8_t>;

// Drives a KeyTranslator with SDL key presses and releases and records its two outputs: the bytes
// it hands to its callback, and the HostKey that keyDown returns when a press is meant for the
// host. Ctrl, Alt and the Windows keys are held back on press, until another key goes to the show
// or they are released, so what was sent depends on the order of events. The tests therefore check
// the bytes between steps as well as at the end.
struct Keys {
    Bytes sent;
    int toggles = 0;
    std::vector<live::HostKey> hostKeys;
    // The callback keeps this pointer, so a Keys has to stay where it was built; a copy's
    // translator would still write to the first one's bytes.
    live::KeyTranslator translator{[this](uint8_t code) { sent.push_back(code); }};

    void down(SDL_Scancode k, bool repeat = false) {
        const live::HostKey host = translator.keyDown(k, repeat);
        // The comparison adds 1 or 0: toggles counts Fullscreen alone, while hostKeys below keeps
        // every answer but None, in order.
        toggles += host == live::HostKey::Fullscreen;
        if (host != live::HostKey::None) {
            hostKeys.push_back(host);
        }
    }
    void up(SDL_Scancode k) { translator.keyUp(k); }
};

} // namespace

TEST(KeyTranslator, PlainKeysGoOutAtOnceAndRepeatTheirMakeCode) {
    Keys k;
    k.down(SDL_SCANCODE_A);
    k.down(SDL_SCANCODE_A, true);
    k.down(SDL_SCANCODE_A, true);
    k.up(SDL_SCANCODE_A);
    k.down(SDL_SCANCODE_UP);
    k.up(SDL_SCANCODE_UP);
    // A release is the press code with bit 7 set (0x1E gives 0x9E). The arrow key has the prefix
    // 0xE0 before both, and each byte reaches the callback by itself.
    EXPECT_EQ(k.sent, (Bytes{0x1E, 0x1E, 0x1E, 0x9E, 0xE0, 0x48, 0xE0, 0xC8}));
    EXPECT_EQ(k.toggles, 0);
}

TEST(KeyTranslator, AModifierOnItsOwnGoesOutWhenReleased) {
    Keys k;
    k.down(SDL_SCANCODE_LCTRL);
    k.down(SDL_SCANCODE_LCTRL, true);
    // Nothing may go out yet, not even for the repeat, because the next key could still make this
    // a host shortcut.
    EXPECT_TRUE(k.sent.empty());
    k.up(SDL_SCANCODE_LCTRL);
    // The release settles that Ctrl was struck alone, so the held press goes out just before it.
    EXPECT_EQ(k.sent, (Bytes{0x1D, 0x9D}));
}

TEST(KeyTranslator, AModifierWithAnotherKeyGoesOutFirstInTheOrderStruck) {
    Keys k;
    k.down(SDL_SCANCODE_LCTRL);
    k.down(SDL_SCANCODE_RALT);
    k.down(SDL_SCANCODE_Q);
    // Q belongs to the show, so the waiting left Ctrl (0x1D) and right Alt (0xE0 0x38) are sent
    // ahead of Q's 0x10.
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
    k.down(SDL_SCANCODE_RETURN, true);
    k.up(SDL_SCANCODE_RETURN);
    k.down(SDL_SCANCODE_KP_ENTER); // Alt still held: again
    k.up(SDL_SCANCODE_KP_ENTER);
    // Alt was used up by the shortcut, so its release must not send the press and release that a
    // modifier struck alone would.
    k.up(SDL_SCANCODE_LALT);
    EXPECT_TRUE(k.sent.empty());
    // The repeated Return adds no toggle; the second comes from the keypad's Enter.
    EXPECT_EQ(k.toggles, 2);
    // Enter without Alt is a key like any other.
    k.down(SDL_SCANCODE_RETURN);
    EXPECT_EQ(k.sent, (Bytes{0x1C}));
    EXPECT_EQ(k.toggles, 2);
}

TEST(KeyTranslator, AltEnterAfterTheShowWasToldOfAltStillReleasesAlt) {
    Keys k;
    k.down(SDL_SCANCODE_LALT);
    k.down(SDL_SCANCODE_X);
    k.up(SDL_SCANCODE_X);
    k.down(SDL_SCANCODE_RETURN);
    k.up(SDL_SCANCODE_RETURN);
    k.up(SDL_SCANCODE_LALT);
    // X had already sent Alt's press (0x38), so Alt's release (0xB8) has to follow or the show
    // would take Alt as still down. Only Return's own bytes are missing.
    EXPECT_EQ(k.sent, (Bytes{0x38, 0x2D, 0xAD, 0xB8}));
    EXPECT_EQ(k.toggles, 1);
}

TEST(KeyTranslator, AModifierWhoseShortcutTheDesktopTookSendsNothing) {
    Keys k;
    k.down(SDL_SCANCODE_LGUI);
    k.down(SDL_SCANCODE_SPACE); // struck before the window lost the keyboard
    k.down(SDL_SCANCODE_LALT);
    // Alt+Tab: the desktop takes Tab, and the window hears of Alt's release
    // only as the one SDL makes up when the keyboard goes.
    k.translator.setLosingFocus(true);
    // Alt is still waiting here, so its release drops it in silence. Space and the Windows key
    // were sent before, and their releases below must still go out.
    k.up(SDL_SCANCODE_LALT);
    k.up(SDL_SCANCODE_SPACE);
    k.up(SDL_SCANCODE_LGUI);
    k.translator.setLosingFocus(false);
    EXPECT_EQ(k.sent, (Bytes{0xE0, 0x5B, 0x39, 0xB9, 0xE0, 0xDB}));
    // Nothing is left waiting.
    k.down(SDL_SCANCODE_B);
    EXPECT_EQ(k.sent.back(), 0x30);
    // Six bytes were sent before B, so a seventh and no more shows that Alt did not come along
    // with it.
    EXPECT_EQ(k.sent.size(), 7u);
}

TEST(KeyTranslator, ModifiersHeldForADesktopShortcutReachTheShowNeverHoweverMany) {
    // Ctrl, Alt and the Windows keys held while the desktop takes the
    // shortcut; SDL then makes up their releases, in any order.
    const std::vector<std::vector<SDL_Scancode>> cases = {
        {SDL_SCANCODE_LCTRL},
        {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LALT},
        {SDL_SCANCODE_LALT, SDL_SCANCODE_LCTRL},
        {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LALT, SDL_SCANCODE_LGUI},
        {SDL_SCANCODE_RALT, SDL_SCANCODE_LGUI, SDL_SCANCODE_RCTRL},
    };
    for (const auto& held : cases) {
        SCOPED_TRACE(held.size());
        // Both orders matter: releasing one modifier while others are still waiting must not send
        // those, whichever was struck first.
        for (const bool releaseInOrder : {true, false}) {
            Keys k;
            for (const SDL_Scancode key : held) {
                k.down(key);
            }
            k.translator.setLosingFocus(true);
            if (releaseInOrder) {
                for (const SDL_Scancode key : held) {
                    k.up(key);
                }
            } else {
                for (auto key = held.rbegin(); key != held.rend(); ++key) {
                    k.up(*key);
                }
            }
            k.translator.setLosingFocus(false);
            EXPECT_EQ(k.sent, Bytes{}) << (releaseInOrder ? "released in order" : "in reverse");
            // Nothing is left waiting: the next key is heard alone.
            k.down(SDL_SCANCODE_B);
            EXPECT_EQ(k.sent, (Bytes{0x30}));
        }
    }
}

TEST(KeyTranslator, ShiftIsAnOrdinaryKey) {
    Keys k;
    k.down(SDL_SCANCODE_LSHIFT);
    k.up(SDL_SCANCODE_LSHIFT);
    EXPECT_EQ(k.sent, (Bytes{0x2A, 0xAA}));
}

TEST(KeyTranslator, PauseCtrlF5CtrlF6AndCtrlF7AreTheHostsAndTheShowHearsNothingOfThem) {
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
    // Ctrl goes up before F6 here. F6's release must still be kept from the show, though Ctrl is
    // no longer down, because its press was never sent.
    k.up(SDL_SCANCODE_RCTRL);
    k.up(SDL_SCANCODE_F6);
    k.down(SDL_SCANCODE_LCTRL);
    k.down(SDL_SCANCODE_F7); // the sound off
    k.down(SDL_SCANCODE_F7, true);
    k.up(SDL_SCANCODE_F7);
    k.up(SDL_SCANCODE_LCTRL);
    EXPECT_TRUE(k.sent.empty()) << k.sent.size() << " bytes";
    EXPECT_EQ(k.hostKeys,
              (std::vector<live::HostKey>{live::HostKey::Pause, live::HostKey::Screenshot,
                                          live::HostKey::CrtLook, live::HostKey::CrtLook,
                                          live::HostKey::Mute}));
    // Without Ctrl, F5, F6 and F7 are keys like any other.
    k.down(SDL_SCANCODE_F5);
    k.up(SDL_SCANCODE_F5);
    k.down(SDL_SCANCODE_F6);
    k.up(SDL_SCANCODE_F6);
    k.down(SDL_SCANCODE_F7);
    EXPECT_EQ(k.sent, (Bytes{0x3F, 0xBF, 0x40, 0xC0, 0x41}));
    // The three plain presses went to the show alone, so the count of host keys stays at five.
    EXPECT_EQ(k.hostKeys.size(), 5u);
}

TEST(KeyTranslator, CtrlF5AfterTheShowWasToldOfCtrlStillReleasesCtrl) {
    Keys k;
    k.down(SDL_SCANCODE_LCTRL);
    k.down(SDL_SCANCODE_C); // Ctrl+C is the show's: Ctrl goes out
    k.up(SDL_SCANCODE_C);
    k.down(SDL_SCANCODE_F5);
    k.up(SDL_SCANCODE_F5);
    k.up(SDL_SCANCODE_LCTRL);
    // C sent Ctrl's press, so the later shortcut hides F5 but not Ctrl's release, 0x9D.
    EXPECT_EQ(k.sent, (Bytes{0x1D, 0x2E, 0xAE, 0x9D}));
    EXPECT_EQ(k.hostKeys, (std::vector<live::HostKey>{live::HostKey::Screenshot}));
}

TEST(KeyTranslator, CtrlF5TwiceWithCtrlsReleaseTakenForARepeat) {
    Keys k;
    k.down(SDL_SCANCODE_LCTRL);
    k.down(SDL_SCANCODE_F5);
    k.up(SDL_SCANCODE_F5);
    // A repeat of Ctrl between the two shortcuts must neither send Ctrl nor make the translator
    // forget that it is down, or the second F5 would go to the show.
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
    k.down(SDL_SCANCODE_P);
    k.up(SDL_SCANCODE_P);
    k.up(SDL_SCANCODE_LCTRL);
    k.down(SDL_SCANCODE_F1);
    // F1 needs no modifier, and a held F1 asks for the help once.
    k.down(SDL_SCANCODE_F1, true);
    k.up(SDL_SCANCODE_F1);
    EXPECT_TRUE(k.sent.empty()) << k.sent.size() << " bytes";
    EXPECT_EQ(k.hostKeys,
              (std::vector<live::HostKey>{live::HostKey::Pause, live::HostKey::KeysHelp}));
    // Without Ctrl, P is a key like any other.
    k.down(SDL_SCANCODE_P);
    k.up(SDL_SCANCODE_P);
    EXPECT_EQ(k.sent, (Bytes{0x19, 0x99}));
}
