// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/video/window_icon.h"

#include <png.h>

#include <vector>

namespace host::live {

void setWindowIcon(SDL_Window* window) {
    const std::span<const uint8_t> file = windowIconPng();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
        return;
    }
    image.format = PNG_FORMAT_RGBA;
    // The size macro works from image.format, so the format has to be set first.
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return;
    }
    // The surface borrows the vector's memory instead of copying it, so pixels must outlive it.
    // SDL_SetWindowIcon keeps a copy of its own, which is why both can go at the end.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), int(image.width), int(image.height), 32, int(PNG_IMAGE_ROW_STRIDE(image)),
        SDL_PIXELFORMAT_RGBA32);
    if (icon) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}

} // namespace host::live
