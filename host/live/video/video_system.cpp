// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/video/video_system.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <mutex>

namespace host::live {

std::string videoDrivers(const char* display, const char* waylandDisplay) {
    std::string drivers;
    if (display && *display) {
        drivers += "x11,";
    }
    if (waylandDisplay && *waylandDisplay) {
        drivers += "wayland,";
    }
    return drivers + "kmsdrm";
}

void VideoSystem::setHints() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A normal-priority hint: SDL_VIDEODRIVER in the environment still wins.
        SDL_SetHint(SDL_HINT_VIDEODRIVER,
                    videoDrivers(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")).c_str());
        // The window surface, where it is used, without a renderer of SDL's own
        // behind it; a renderer made for the picture is not affected.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // The window's class names the desktop entry (its StartupWMClass), so
        // task bars tie the window to the entry and its icon. SDL reads it
        // from the environment; one the user set stays.
        setenv("SDL_VIDEO_X11_WMCLASS", WINDOW_CLASS, 0);
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", WINDOW_CLASS, 0);
    });
}

std::unique_ptr<VideoSystem> VideoSystem::start() {
    setHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return nullptr;
    }
    return std::unique_ptr<VideoSystem>(new VideoSystem);
}

VideoSystem::~VideoSystem() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace host::live
