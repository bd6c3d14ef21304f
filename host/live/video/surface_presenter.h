// SPDX-License-Identifier: GPL-2.0-or-later
// The picture through the window's own surface, scaled on the processor: for
// machines whose only renderer draws in software anyway, where this costs
// far less (on X11 it is one shared-memory image a frame).
#pragma once

#include "host/live/video/presenter.h"
#include "host/live/video/sharp_scaler.h"

#include <SDL2/SDL.h>

#include <memory>
#include <string>

class SurfacePresenter : public Presenter {
  public:
    // nullptr and the reason when the window has no surface to give.
    static std::unique_ptr<SurfacePresenter> create(SDL_Window* window, std::string& reason);
    ~SurfacePresenter() override;

    void present(const uint8_t* memory, const std::array<uint8_t, 768>& dac) override;

  private:
    explicit SurfacePresenter(SDL_Window* window) : window_(window) {}

    SDL_Window* window_;
    SharpScaler scaler_;
    int surfaceWidth_ = -1;
    int surfaceHeight_ = -1;
    // For surfaces that are not 32 bits a pixel: scaled here, then converted.
    SDL_Surface* scratch_ = nullptr;
};
