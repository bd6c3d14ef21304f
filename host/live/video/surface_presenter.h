// SPDX-License-Identifier: GPL-2.0-or-later
// The picture through the window's own surface, scaled on the processor: for
// machines whose only renderer draws in software anyway, where this costs
// far less (on X11 it is one shared-memory image a frame). Sharp, or with
// the CRT look computed here.
#pragma once

#include "host/live/video/presenter.h"
#include "host/picture/crt_look.h"
#include "host/picture/sharp_scaler.h"

#include <SDL2/SDL.h>

#include <memory>
#include <string>

namespace host::live {

class SurfacePresenter : public Presenter {
  public:
    // nullptr and the reason when the window has no surface to give.
    static std::unique_ptr<SurfacePresenter> create(SDL_Window* window, Look look,
                                                    std::string& reason);
    ~SurfacePresenter() override;

    void present(const uint8_t* memory, const std::array<uint8_t, 768>& dac) override;

  private:
    SurfacePresenter(SDL_Window* window, Look look) : window_(window), look_(look) {}
    void draw(const uint8_t* memory, const std::array<uint32_t, 256>& colours, uint32_t* out,
              int pitchPixels);

    SDL_Window* window_;
    Look look_;
    picture::SharpScaler scaler_;
    picture::CrtLook crt_;
    int surfaceWidth_ = -1;
    int surfaceHeight_ = -1;
    // For surfaces that are not 32 bits a pixel (or, for the CRT look, not
    // ARGB or RGB): scaled here, then converted.
    SDL_Surface* scratch_ = nullptr;
};

} // namespace host::live
