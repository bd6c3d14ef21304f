// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/video/display_watch.h"

#include <SDL2/SDL_syswm.h>

#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

int connection = -1;
const char* lastWords = "";
int exitCode = 1;
// Only the show's thread uses the window.
bool mayThrow = false;

// Said by the host, not by Xlib.
int quietIoError(Display*) {
    return 0;
}

// Called by Xlib where its default would exit(1); it must not return.
void endAtOnce(Display*, void*) {
    if (mayThrow) {
        mayThrow = false;
        throw DisplayGone{};
    }
    const std::size_t n = std::strlen(lastWords);
    if (::write(STDERR_FILENO, lastWords, n) < 0 || ::write(STDERR_FILENO, "\n", 1) < 0) {
        // Nowhere to say it: the exit code still tells.
    }
    ::_exit(exitCode);
}

} // namespace

void watchDisplay(SDL_Window* window, const char* words, int code) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    lastWords = words;
    exitCode = code;
    connection = ConnectionNumber(info.info.x11.display);
    XSetIOErrorHandler(quietIoError);
    XSetIOErrorExitHandler(info.info.x11.display, endAtOnce, nullptr);
}

bool displayLost() {
    if (connection < 0) {
        return false;
    }
    // A hang-up shows even behind events still unread.
    pollfd p{connection, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

DisplayCalls::DisplayCalls() {
    mayThrow = true;
}

DisplayCalls::~DisplayCalls() {
    mayThrow = false;
}
