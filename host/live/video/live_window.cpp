// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/video/live_window.h"

#include "host/app/outside_text.h"
#include "host/live/video/crt_gl_presenter.h"
#include "host/live/video/gpu_presenter.h"
#include "host/live/video/graphics_driver_calls.h"
#include "host/live/video/surface_presenter.h"
#include "host/live/video/window_icon.h"
#include "host/live/video/x11_geometry.h"
#include "host/picture/screen_shape.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace host::live {

// Opens the show's window, picks what draws into it and keeps both in step as the look or full
// screen changes. open() settles the scale, creates the window and calls choosePresenter(), which
// toggleLook() calls again later. choosePresenter() reads look_ and shape_, so both are set before
// it runs. present() passes the picture to the chosen presenter and adds up the time spent. The
// half-built object is held by a unique_ptr, so an early return cleans up through the destructor.
std::unique_ptr<LiveWindow> LiveWindow::open(const WindowSettings& settings, std::string& reason) {
    std::unique_ptr<LiveWindow> w(new LiveWindow);
    int scale = settings.scale;
    const picture::Shape shape = settings.shape;
    w->shape_ = shape;
    // Stands in for the desktop when SDL can't tell its size: 640x480 for a 320x240 shape. A scale
    // given explicitly is checked against a known desktop alone.
    SDL_Rect usable{0, 0, 2 * shape.w, 2 * shape.h};
    const bool desktopKnown = SDL_GetDisplayUsableBounds(0, &usable) == 0;
    if (scale == 0) {
        scale = picture::defaultScale(usable.w, usable.h, shape);
    } else if (desktopKnown && picture::fittingScale(scale, usable.w, usable.h, shape) < scale) {
        const int fits = picture::fittingScale(scale, usable.w, usable.h, shape);
        std::fprintf(stderr,
                     "show: --scale %d makes a %dx%d window, larger than the desktop's %dx%d; "
                     "scale %d instead\n",
                     scale, shape.w * scale, shape.h * scale, usable.w, usable.h, fits);
        scale = fits;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    w->window_ = SDL_CreateWindow(settings.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  shape.w * scale, shape.h * scale, flags);
    if (!w->window_) {
        reason = SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(w->window_, shape.w, shape.h);
    setWindowIcon(w->window_);

    w->look_ = settings.look;
    if (!w->choosePresenter(reason)) {
        return nullptr;
    }
    // Kept even when starting in full screen, where no windowed size could be asked for later.
    w->windowedWidth_ = shape.w * scale;
    w->windowedHeight_ = shape.h * scale;
    if (settings.fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
        fitWindowWithoutManager(w->window_, true, w->windowedWidth_, w->windowedHeight_);
    }
    // Keys are keys here, not text.
    SDL_StopTextInput();
    return w;
}

// Tries the card first and falls back to the window surface. For the CRT look, SDL's renderer is
// made just to learn whether OpenGL works on this window, then gives way to CrtGlPresenter.
bool LiveWindow::choosePresenter(std::string& reason) {
    const GraphicsDriverCalls driver;
    // The old presenter goes first, because SDL allows one renderer per window and the old one may
    // still hold it.
    presenter_.reset();
    onCard_ = false;
    // A renderer named in SDL_RENDER_DRIVER is used whatever it is.
    const bool rendererChosen = std::getenv("SDL_RENDER_DRIVER") != nullptr;
    SDL_Renderer* renderer = nullptr;
    if (rendererChosen || graphicsDevicePresent()) {
        renderer =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    }
    if (renderer && !rendererChosen && rendersInSoftware(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (renderer && look_ == Look::Crt) {
        // The look needs shaders: a context of our own on the OpenGL window
        // that SDL's OpenGL renderer made of it.
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        // An exact match, so the OpenGL ES drivers are turned down: the shaders are desktop GLSL
        // 1.20.
        const bool openGl = std::strcmp(info.name, "opengl") == 0;
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        std::string why = "the renderer is not OpenGL";
        if (openGl) {
            presenter_ = CrtGlPresenter::create(window_, why);
        }
        if (presenter_) {
            onCard_ = true;
            presenter_->setShape(shape_);
            return true;
        }
        // renderer is null by now, so control goes on to the surface presenter below, which draws
        // the look itself.
        app::tell("show: the CRT look is drawn on the processor (" + why + ")");
    }
    if (renderer) {
        // create() takes the renderer over even when it fails, so there is nothing to destroy
        // here.
        presenter_ = GpuPresenter::create(renderer, reason);
        onCard_ = true;
    } else {
        presenter_ = SurfacePresenter::create(window_, look_, reason);
    }
    if (presenter_) {
        presenter_->setShape(shape_);
    }
    return presenter_ != nullptr;
}

// look_ is flipped before the call because choosePresenter() reads it. With two looks, the same
// flip undoes itself.
void LiveWindow::toggleLook() {
    look_ = look_ == Look::Crt ? Look::Sharp : Look::Crt;
    std::string reason;
    if (!choosePresenter(reason)) {
        // Nothing can draw that look here: back to the one that did.
        look_ = look_ == Look::Crt ? Look::Sharp : Look::Crt;
        choosePresenter(reason);
    }
}

LiveWindow::~LiveWindow() {
    const GraphicsDriverCalls driver;
    // Reset by hand: members are destroyed after this body, when the window the presenter draws on
    // would already be gone.
    presenter_.reset();
    if (window_) {
        SDL_DestroyWindow(window_);
    }
    SDL_ShowCursor(SDL_ENABLE);
}

void LiveWindow::present(const uint8_t* memory, const std::array<uint8_t, 768>& dac) {
    const auto start = std::chrono::steady_clock::now();
    if (presenter_) {
        // Optional, so that the driver scope opens just for presenters on the card; it closes at
        // the end of this block.
        std::optional<GraphicsDriverCalls> driver;
        if (onCard_) {
            driver.emplace();
        }
        presenter_->present(memory, dac);
    }
    ++presents_;
    // Includes any wait for vsync inside the presenter, so the total isn't drawing time alone.
    presentNs_ += uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count());
}

void LiveWindow::toggleFullscreen() {
    // The desktop flag contains the SDL_WINDOW_FULLSCREEN bit, so this test recognises both kinds
    // of full screen.
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    if (!full) {
        // Must be read before the switch, after which the window reports its full-screen size.
        SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    }
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    // full is the state before the switch, so !full is the new one.
    fitWindowWithoutManager(window_, !full, windowedWidth_, windowedHeight_);
}

} // namespace host::live
