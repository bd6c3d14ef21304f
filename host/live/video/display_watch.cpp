#include "host/live/video/display_watch.h"

#include <SDL2/SDL_syswm.h>

#include <atomic>

namespace {

std::atomic<bool> lost{false};

// Instead of Xlib's line: the host says it in its own words.
int noteIoError(Display*) {
    lost.store(true);
    return 0;
}

// Instead of exit(1): returning leaves the connection marked broken.
void keepRunning(Display*, void*) {
    lost.store(true);
}

} // namespace

void watchDisplay(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    XSetIOErrorHandler(noteIoError);
    XSetIOErrorExitHandler(info.info.x11.display, keepRunning, nullptr);
}

bool displayLost() {
    return lost.load();
}
