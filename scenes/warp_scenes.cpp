// SPDX-License-Identifier: GPL-2.0-or-later
// The three warp scroller scenes: their quads, pages and lengths.
#include "scenes/warp_scroller.h"

namespace {

// Builds the table of three warp scenes, each joining a quad, a text page and a frame count, from
// compile-time constants. runWarpScroller takes one entry, draws its page, sets up the warp from
// its quad and scrolls the texture every frame. px shifts as unsigned because left-shifting a
// negative number such as -100 is undefined before C++20; at pairs two such values into a point.
constexpr Fixed px(int16_t n) {
    return static_cast<Fixed>(static_cast<uint32_t>(n) << 16);
}
constexpr FixedPoint at(int16_t x, int16_t y) {
    return FixedPoint{px(x), px(y)};
}

constexpr FixedPoint PAGE_POSITION = at(15, 20);
// 0x0002C568 is about 2.77 in 16.16, a little less than the vertical scale of 3.
constexpr FixedPoint PAGE_SCALE{0x0002C568, 3 << 16};
constexpr uint8_t PAGE_REPEATS = 5;

// Lines are padded to one width so that the left margin centres them;
// 0Fh and B5h are symbols of the font.
const char CREDITS_PAGE[] = "       Credits:      ^"
                            "   code and gfx by   ^~"
                            "   *\x0F"
                            " KeSTReLiX \x0F"
                            "*   ^~"
                            "tune and player from ^"
                            " Velvet Orbit Motion ^"
                            "      by Vorlix      ";

// Lines here and on the next page are 22 characters wide, those of the credits 21.
const char FIRST_WORK_PAGE[] = " This is my FIRST work^"
                               "    on demo scene.    ^"
                               "Only few effects, but ^"
                               "    it looks nice.    ^"
                               "Wait for rotating cube^"
                               "   and some new gfx   ^"
                               "      next time.      ";

const char JOIN_US_PAGE[] = "Hey, coders, musicians^"
                            "  and artists! If you ^"
                            "  want to join me for ^"
                            "   creating new demo  ^"
                            "  group, please mail: ^~"
                            "\xB5"
                            " kestrelix@realm.test";

// The points go clockwise from the top left, corners and mid-edges in turn, and may lie off the
// 320x200 screen.
constexpr WarpQuad CREDITS_QUAD{at(0, 50),    at(160, -100), at(319, 50),
                                at(319, 100), at(319, 149),  at(160, 299),
                                at(0, 149),   at(0, 100),    -2};
// A step of -320 moves the texture by one whole row per frame.
constexpr WarpQuad FIRST_WORK_QUAD{at(0, 0),     at(160, -100), at(319, 0),
                                   at(159, 100), at(159, 199),  at(159, 99),
                                   at(159, 199), at(160, 100),  -320};
constexpr WarpQuad JOIN_US_QUAD{at(-80, 0),   at(160, -50), at(399, 0),
                                at(239, 100), at(399, 199), at(160, 249),
                                at(-80, 199), at(80, 100),  2};

constexpr TextBlock CREDITS_BLOCK{PAGE_POSITION, PAGE_SCALE, CREDITS_PAGE, PAGE_REPEATS};
constexpr TextBlock FIRST_WORK_BLOCK{PAGE_POSITION, PAGE_SCALE, FIRST_WORK_PAGE, PAGE_REPEATS};
constexpr TextBlock JOIN_US_BLOCK{PAGE_POSITION, PAGE_SCALE, JOIN_US_PAGE, PAGE_REPEATS};

} // namespace

// Frame counts must exceed WARP_FADE_FRAMES, since the fade-out starts at their unsigned 16-bit
// difference. Without a key, 375 gives 376 pictures, because the loop ends once shown is greater.
const WarpScene warpScenes[WARP_SCENE_COUNT] = {
    {CREDITS_QUAD, CREDITS_BLOCK, 375},
    {FIRST_WORK_QUAD, FIRST_WORK_BLOCK, 375},
    {JOIN_US_QUAD, JOIN_US_BLOCK, 375},
};
