// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look drawn by the graphics card: an OpenGL context of our own on
// the window (SDL's renderer has no shaders to offer), the 320x200 picture
// in linear light as a texture, CrtLook's column and row weights for the
// area's size as two more, and two passes of fragment shaders (crt_shader)
// over the 4:3 area, so the look is smooth at any window size. Presents with vsync where the
// driver has it, unless vsync would pace the show, as GpuPresenter does.
#pragma once

#include "host/live/video/presenter.h"
#include "host/picture/crt_look.h"

#include <SDL2/SDL.h>

#include <memory>
#include <string>
#include <vector>

namespace host::live {

class CrtGlPresenter : public Presenter {
  public:
    // The window must be an OpenGL one; nullptr and the reason when there is
    // no OpenGL 2 context or the shader does not build.
    static std::unique_ptr<CrtGlPresenter> create(SDL_Window* window, std::string& reason);
    ~CrtGlPresenter() override;

    void present(const uint8_t* memory, const std::array<uint8_t, 768>& dac) override;
    bool vsync() const override { return vsync_; }

    struct Gl; // the OpenGL entry points, looked up through SDL

  private:
    explicit CrtGlPresenter(SDL_Window* window);
    bool build(std::string& reason);
    // The weights for an area of this size, made and sent when it changes.
    void tablesFor(int width, int height);

    SDL_Window* window_;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<Gl> gl_;
    unsigned soften_ = 0; // the two passes' programs
    unsigned shade_ = 0;
    unsigned framebuffer_ = 0;
    unsigned picture_ = 0;
    unsigned columns_ = 0;
    unsigned rows_ = 0;
    unsigned softened_ = 0; // the area's width x 200, drawn by the first pass
    int widthUniform_ = -1;
    int areaUniform_ = -1;
    picture::CrtLook tables_;
    std::vector<uint16_t> pixels_; // R G B A a pixel, linear light
    std::vector<uint16_t> table_;
    bool vsync_ = false;
    int slowPresents_ = 0;
};

} // namespace host::live
