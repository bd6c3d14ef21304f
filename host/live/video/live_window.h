// SPDX-License-Identifier: GPL-2.0-or-later
// The window the picture is shown in: 320x240 units (the 4:3 shape a VGA
// monitor gives mode 13h) at a whole-number scale, resizable, full screen on
// request. The picture goes through the graphics card where there is one
// (GpuPresenter), else through the window's surface (SurfacePresenter).
// Needs a running VideoSystem; lives on the show's thread.
#pragma once

#include "host/live/video/presenter.h"

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

struct WindowSettings {
    const char* title;
    int scale = 0; // 0: the largest whole multiple of 320x240 that fits
    bool fullscreen = false;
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
    // The graphics device was reset: its textures must be made anew.
    void rebuild() { presenter_->rebuild(); }

    SDL_Window* handle() const { return window_; }
    // Which presenter, for the timing report.
    const char* presenterName() const { return onCard_ ? "renderer" : "window surface"; }
    bool vsync() const { return presenter_->vsync(); }
    uint32_t presents() const { return presents_; }
    double presentSeconds() const { return presentNs_ * 1e-9; }

  private:
    LiveWindow() = default;

    SDL_Window* window_ = nullptr;
    std::unique_ptr<Presenter> presenter_;
    bool onCard_ = false;
    int windowedWidth_ = 0; // the size to go back to from full screen
    int windowedHeight_ = 0;
    uint32_t presents_ = 0;
    uint64_t presentNs_ = 0;
};
