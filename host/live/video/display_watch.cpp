// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/video/display_watch.h"

#include <SDL2/SDL_syswm.h>

#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace host::live {

namespace {

int connection = -1;
Display* watched = nullptr;
const char* lastWords = "";
int exitCode = 1;
// Only the show's thread uses the window.
bool mayThrow = false;

[[noreturn]] void endNow() {
    const std::size_t n = std::strlen(lastWords);
    if (::write(STDERR_FILENO, lastWords, n) < 0 || ::write(STDERR_FILENO, "\n", 1) < 0) {
        // Nowhere to say it: the exit code still tells.
    }
    ::_exit(exitCode);
}

// Said by the host, not by Xlib. Called for every connection of the
// process: one that is not the watched display's (SDL keeps a second) has
// Xlib's own exit handler after this, so the end comes here.
int ioError(Display* display) {
    if (display != watched || !mayThrow) {
        endNow();
    }
    return 0;
}

// The first request the server refused; Xlib calls this from inside
// whatever call read the error, so it only takes note.
int refusedCode = 0;
int protocolError(Display*, XErrorEvent* error) {
    if (refusedCode == 0) {
        refusedCode = error->error_code != 0 ? error->error_code : -1;
    }
    return 0;
}

// Called by Xlib where its default would exit(1); it must not return.
void endOrThrow(Display*, void*) {
    if (mayThrow) {
        mayThrow = false;
        throw DisplayGone{};
    }
    endNow();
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
    watched = info.info.x11.display;
    connection = ConnectionNumber(watched);
    XSetIOErrorHandler(ioError);
    XSetErrorHandler(protocolError);
    XSetIOErrorExitHandler(watched, endOrThrow, nullptr);
}

bool displayLost() {
    if (connection < 0) {
        return false;
    }
    // A hang-up shows even behind events still unread.
    pollfd p{connection, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

std::string displayRefused() {
    switch (refusedCode) {
    case 0:
        return {};
    case BadWindow:
    case BadDrawable:
        return "the window was destroyed by another program";
    default:
        return "the display refused a request (X error " + std::to_string(refusedCode) + ")";
    }
}

DisplayCalls::DisplayCalls() {
    mayThrow = true;
}

DisplayCalls::~DisplayCalls() {
    mayThrow = false;
}

} // namespace host::live
