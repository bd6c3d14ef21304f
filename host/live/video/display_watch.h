// SPDX-License-Identifier: GPL-2.0-or-later
// The X server going away while the show plays (its machine shut down, an
// ssh connection's forwarding dropped). Unwatched, Xlib prints its own line
// and ends the process with exit code 1 at its next call.
//
// Watched, the host asks displayLost() before each use of the window: a
// connection the server has hung up is seen there, before any call. Should
// Xlib meet the hang-up first, in the middle of a call made inside a
// DisplayCalls scope, DisplayGone is thrown out of that call instead (the
// display is never used again after it, so Xlib's state does not matter).
// Anywhere else, and on any other connection of the process to the server
// (SDL keeps a second), the process ends at once with the host's line and
// code.
#pragma once

#include <SDL2/SDL.h>

#include <string>

namespace host::live {

// Watches the X display window is on; nothing for other video drivers.
// lastWords and exitCode are for an end outside a DisplayCalls scope.
void watchDisplay(SDL_Window* window, const char* lastWords, int exitCode);

// True once the watched display's connection is hung up.
bool displayLost();

// Once the server refused a request (the window destroyed by another
// program, say), why, in words; empty before. Xlib's default would print
// its report and exit(1); the host ends the show in order instead and never
// touches the window again.
std::string displayRefused();

struct DisplayGone {};

// While one lives, a lost connection found by Xlib throws DisplayGone.
class DisplayCalls {
  public:
    DisplayCalls();
    ~DisplayCalls();
    DisplayCalls(const DisplayCalls&) = delete;
    DisplayCalls& operator=(const DisplayCalls&) = delete;
};

} // namespace host::live
