// SPDX-License-Identifier: GPL-2.0-or-later
// The greetings: who is greeted and how to reach us.
#include "scenes/greetings.h"

namespace {

// Holds the greetings as one marked string and the scene that plays it. Text up to a mark is one
// line, of which takeSegment keeps 30 bytes.
const char GREETINGS_TEXT[] = "Thanx and greets to:~^"
                              "Quartz Lantern^"
                              "Glimmerhaus^"
                              "Ozmo, Fjordwerk^"
                              "Pale Circuitry^"
                              "Teal Oyster Crew^"
                              "Drift, Umbramint^"
                              "Vektor Marmalade^"
                              "kestrelix@bbs.test~^"
                              "all my friends~^"
                              "and all cool dudes^"
                              "I can't remember^"
                              "~~"
                              "CU! Bye!~~^~";

} // namespace

// Subtracting -322 moves the text view forward while the texture goes back 321, a net drift of one
// byte per frame.
const GreetingsScene greetingsScene{
    1.0, -321, -322, FixedPoint{12 << 16, 25 << 16}, GREETINGS_TEXT, 20, 35, 65, 0,
};
