// SPDX-License-Identifier: GPL-2.0-or-later
// On an X server without a window manager nobody answers SDL's request for
// full screen, or for leaving it: SDL lays the picture out for the size it
// asked for while the window keeps the size it had, so the picture lands
// shifted and cropped. There the host gives the window that size itself;
// with a window manager, or off X11, it leaves the window to them.
#pragma once

#include <SDL2/SDL.h>

namespace host::live {

// Where no window manager will: full screen, the window covers its display;
// else it is width x height, centred on it. True when it had to.
bool fitWindowWithoutManager(SDL_Window* window, bool fullscreen, int width, int height);

} // namespace host::live
