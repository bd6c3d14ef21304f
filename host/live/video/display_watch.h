// The X server going away while the show plays (its machine shut down, an
// ssh connection's forwarding dropped): Xlib would print its own line and
// end the process with exit code 1 at its next call. Watched, the loss is
// only noted; Xlib leaves the connection unusable, its calls do nothing,
// and the host ends the show in order.
#pragma once

#include <SDL2/SDL.h>

// Watches the X display window is on; nothing for other video drivers.
void watchDisplay(SDL_Window* window);

// True once the watched display's connection is gone.
bool displayLost();
