// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/video/video_system.h"

#include <SDL2/SDL.h>

#include <cstdlib>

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

std::unique_ptr<VideoSystem> VideoSystem::start() {
    // A normal-priority hint: SDL_VIDEODRIVER in the environment still wins.
    SDL_SetHint(SDL_HINT_VIDEODRIVER,
                videoDrivers(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")).c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return nullptr;
    }
    return std::unique_ptr<VideoSystem>(new VideoSystem);
}

VideoSystem::~VideoSystem() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
