// SPDX-License-Identifier: GPL-2.0-or-later
// The window the picture is shown in: 320x240 units (the 4:3 shape a VGA
// monitor gives mode 13h) at a whole-number scale, resizable, full screen on
// request, sharp or with the CRT look. The picture goes through the graphics
// card where there is one (GpuPresenter, or CrtGlPresenter for the look),
// else through the window's surface (SurfacePresenter).
// Needs a running VideoSystem; lives on the show's thread.
#pragma once

#include "host/live/video/presenter.h"

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace host::live {

struct WindowSettings {
    const char* title;
    int scale = 0; // 0: the largest whole multiple of 320x240 that fits
    bool fullscreen = false;
    Look look = Look::Sharp;
    picture::Shape shape = picture::FOUR_THREE;
};

class LiveWindow {
  public:
    // nullptr and SDL's reason when no window can be had.
    static std::unique_ptr<LiveWindow> open(const WindowSettings& settings, std::string& reason);
    ~LiveWindow();
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    // Shows the picture as display memory and the DAC hold it now.
    void present(const uint8_t* memory, const std::array<uint8_t, 768>& dac);
    void toggleFullscreen();
    void setTitle(const char* title) { SDL_SetWindowTitle(window_, title); }
    // The CRT look on or off; the next present shows it.
    void toggleLook();
    Look look() const { return look_; }
    // The 4:3 area the last picture filled, in the window's pixels.
    picture::Rect shownArea() const {
        return presenter_ ? presenter_->shownArea() : picture::Rect{0, 0, 0, 0};
    }
    // The graphics device was reset: its textures must be made anew.
    void rebuild() {
        if (presenter_) {
            presenter_->rebuild();
        }
    }

    SDL_Window* handle() const { return window_; }
    // Which presenter, for the timing report.
    const char* presenterName() const {
        if (look_ == Look::Crt) {
            return onCard_ ? "OpenGL CRT shader" : "window surface with the CRT look";
        }
        return onCard_ ? "renderer" : "window surface";
    }
    bool vsync() const { return presenter_->vsync(); }
    uint32_t presents() const { return presents_; }
    double presentSeconds() const { return presentNs_ * 1e-9; }

  private:
    LiveWindow() = default;
    // The presenter for look_: the graphics card where there is one, else
    // the window surface.
    bool choosePresenter(std::string& reason);

    SDL_Window* window_ = nullptr;
    std::unique_ptr<Presenter> presenter_;
    bool onCard_ = false;
    Look look_ = Look::Sharp;
    picture::Shape shape_ = picture::FOUR_THREE;
    int windowedWidth_ = 0; // the size to go back to from full screen
    int windowedHeight_ = 0;
    uint32_t presents_ = 0;
    uint64_t presentNs_ = 0;
};

} // namespace host::live
