// SPDX-License-Identifier: GPL-2.0-or-later
// The picture through SDL's renderer on the graphics card: a 320x200 texture
// enlarged by whole numbers with nearest-pixel sampling into a target
// texture, which is smoothed the last, fractional step onto the 4:3 area.
// Presents with vsync where the driver has it, unless vsync would pace the
// show (a refresh slower than the show's ticks).
#pragma once

#include "host/live/video/presenter.h"
#include "host/picture/screen_shape.h"

#include <SDL2/SDL.h>

#include <memory>
#include <string>

namespace host::live {

class GpuPresenter : public Presenter {
  public:
    // Takes the renderer over; nullptr and the reason when its textures fail.
    static std::unique_ptr<GpuPresenter> create(SDL_Renderer* renderer, std::string& reason);
    ~GpuPresenter() override;

    void present(const uint8_t* memory, const std::array<uint8_t, 768>& dac) override;
    void rebuild() override;
    bool vsync() const override { return vsync_; }

  private:
    explicit GpuPresenter(SDL_Renderer* renderer) : renderer_(renderer) {}
    bool createTextures(std::string& reason);

    SDL_Renderer* renderer_;
    SDL_Texture* picture_ = nullptr;   // 320x200, sampled by nearest pixel
    SDL_Texture* prescaled_ = nullptr; // whole multiples of it, smoothed from there
    picture::Size prescaledSize_{0, 0};
    bool vsync_ = false;
    int slowPresents_ = 0;
};

// True when the renderer draws on the processor after all (a software
// OpenGL such as llvmpipe): the window surface is cheaper then.
bool rendersInSoftware(SDL_Renderer* renderer);

// False when the machine has no graphics device node (/dev/dri/*,
// /dev/nvidia*): every renderer SDL could make then draws in software, and
// making one only to find that out costs tens of milliseconds of start-up.
bool graphicsDevicePresent();

} // namespace host::live
