// The texts of the show and the scales they are drawn at, as the font sheet
// renderer and the font's fit test need them. The scenes' own words that are
// not written yet (scene 3's contact address, the greeted names) stand here
// as placeholders of their specified lengths; extend the tables as texts come.
#pragma once

#include "raster/fixed.h"

#include <cstdint>

namespace show_texts {

// The three warp scroller pages, marks included.
inline const char* const SCROLLER_PAGES[] = {
    "       Credits:      ^   code and gfx by   ^~   *\x0F KeSTReLiX \x0F*   ^~"
    "tune and player from ^ Velvet Orbit Motion ^      by Vorlix      ",
    " This is my FIRST work^    on demo scene.    ^Only few effects, but ^"
    "    it looks nice.    ^Wait for rotating cube^   and some new gfx   ^"
    "      next time.      ",
    "Hey, coders, musicians^  and artists! If you ^  want to join me for ^"
    "   creating new demo  ^  group, please mail: ^~\xB5 kestrelix@mailbox.eu",
};
constexpr FixedPoint PAGE_POSITION{15 * 65536, 20 * 65536};
constexpr FixedPoint PAGE_SCALE{0x0002C568, 3 * 65536};
constexpr int16_t PAGE_REPEATS = 5;

inline const char* const TITLE = "Folded Realm!";
constexpr FixedPoint TITLE_SCALE{0x00047530, 10 * 65536};

// Every line the greetings show; the last one is the widest 20 characters
// can be.
inline const char* const GREETING_LINES[] = {
    "Thanx and greets to:",
    "Mirage, Wombat W",
    "Nightfall",
    "Vector Minds",
    "Orbit, Cascade",
    "Woodwind, Muon",
    "Quasar Twelve",
    "Helix, Umbra",
    "kestrelix@mail.box",
    "all my friends",
    "and all cool dudes",
    "I can't remember",
    "CU! Bye!",
    "WWWWWWWWWWWWWWWWWWWW",
};
constexpr FixedPoint GREETING_SCALE{3 * 65536, 6 * 65536};
constexpr Fixed GREETING_Y = 0x00471C71;

inline const uint8_t LETTER_CODES[] = {0x0B, 0x02, 0x10, 0x1E, 0x11, 0x1F,
                                       0xB3, 0xB4, 0x0C, 0x03, 0x01};
constexpr FixedPoint LETTER_SCALE{25 * 65536, 25 * 65536};

} // namespace show_texts
