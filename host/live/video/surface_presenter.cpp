// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/video/surface_presenter.h"

#include "host/picture/dac_colours.h"
#include "host/picture/screen_shape.h"

namespace host::live {

// The constructor is private, so a SurfacePresenter exists only for a window that gave a surface
// here.
std::unique_ptr<SurfacePresenter> SurfacePresenter::create(SDL_Window* window, Look look,
                                                           std::string& reason) {
    // VideoSystem's hints keep SDL from putting the surface through a
    // renderer of its own.
    if (!SDL_GetWindowSurface(window)) {
        reason = SDL_GetError();
        return nullptr;
    }
    return std::unique_ptr<SurfacePresenter>(new SurfacePresenter(window, look));
}

SurfacePresenter::~SurfacePresenter() {
    // Only the scratch surface is ours to free; the window's own surface belongs to SDL.
    if (scratch_) {
        SDL_FreeSurface(scratch_);
    }
}

void SurfacePresenter::present(const uint8_t* memory, const std::array<uint8_t, 768>& dac) {
    // Asked for anew each frame, because a resize of the window makes the earlier surface pointer
    // invalid.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) {
        return;
    }
    const picture::Rect area = picture::letterbox(surface->w, surface->h, shape_);
    shown_ = area;
    const uint32_t format = surface->format->format;
    // Both formats keep red, green and blue in the same bits as dacColours' values, so those can
    // be written unchanged.
    const bool argb = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
    if (surface->w != surfaceWidth_ || surface->h != surfaceHeight_) {
        surfaceWidth_ = surface->w;
        surfaceHeight_ = surface->h;
        if (look_ == Look::Crt) {
            crt_.resize(area.w, area.h);
        } else {
            scaler_.resize(area.w, area.h);
        }
        if (scratch_) {
            SDL_FreeSurface(scratch_);
            scratch_ = nullptr;
        }
        // Both scalers write 32-bit pixels, so other depths need the scratch surface. The CRT look
        // also computes with red, green and blue in their ARGB places, so it cannot be given
        // colours already mapped to another layout; the sharp scaler can.
        if (surface->format->BytesPerPixel != 4 || (look_ == Look::Crt && !argb)) {
            scratch_ =
                SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_ARGB8888);
        }
    }

    // The four borders around the 4:3 area.
    const SDL_Rect borders[4] = {{0, 0, surface->w, area.y},
                                 {0, area.y + area.h, surface->w, surface->h - area.y - area.h},
                                 {0, area.y, area.x, area.h},
                                 {area.x + area.w, area.y, surface->w - area.x - area.w, area.h}};
    // Borders may be empty: an area of 1440x1080 at x 240 in a 1920x1080 surface leaves 240 pixels
    // left and right, and nothing above or below.
    SDL_FillRects(surface, borders, 4, SDL_MapRGB(surface->format, 0, 0, 0));

    std::array<uint32_t, 256> colours = picture::dacColours(dac);
    if (scratch_) {
        SDL_LockSurface(scratch_);
        // SDL's pitch is in bytes, draw's in 32-bit pixels, hence the division.
        draw(memory, colours, static_cast<uint32_t*>(scratch_->pixels), scratch_->pitch / 4);
        SDL_UnlockSurface(scratch_);
        SDL_Rect to{area.x, area.y, area.w, area.h};
        SDL_BlitSurface(scratch_, nullptr, surface, &to);
    } else {
        if (!argb) {
            // Mapping the 256 colours once saves converting each pixel.
            for (uint32_t& c : colours) {
                c = SDL_MapRGB(surface->format, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
            }
        }
        if (SDL_MUSTLOCK(surface)) {
            SDL_LockSurface(surface);
        }
        // Taken after the lock, since a surface that needs locking has a valid pixel pointer only
        // while locked.
        auto* pixels =
            static_cast<uint8_t*>(surface->pixels) + area.y * surface->pitch + area.x * 4;
        draw(memory, colours, reinterpret_cast<uint32_t*>(pixels), surface->pitch / 4);
        if (SDL_MUSTLOCK(surface)) {
            SDL_UnlockSurface(surface);
        }
    }
    SDL_UpdateWindowSurface(window_);
}

void SurfacePresenter::draw(const uint8_t* memory, const std::array<uint32_t, 256>& colours,
                            uint32_t* out, int pitchPixels) {
    if (look_ == Look::Crt) {
        crt_.render(memory, colours, out, pitchPixels);
    } else {
        scaler_.scale(memory, colours, out, pitchPixels);
    }
}

} // namespace host::live
