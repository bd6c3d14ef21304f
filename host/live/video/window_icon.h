// SPDX-License-Identifier: GPL-2.0-or-later
// The window's icon (_NET_WM_ICON on X11): the desktop entry's own 256x256
// picture, dist/folded-realm.png, built into the program so that the window
// has it wherever the program runs from.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <span>

namespace host::live {

// The PNG file's bytes, as built in.
std::span<const uint8_t> windowIconPng();

// Gives the window the icon; a picture that cannot be decoded leaves it
// without one (the task bar then shows its own).
void setWindowIcon(SDL_Window* window);

} // namespace host::live
