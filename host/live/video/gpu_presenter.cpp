// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/video/gpu_presenter.h"
#include "host/picture/dac_colours.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace host::live {

namespace {

// A present that blocks longer than a tick, again and again, means the
// display's refresh would pace the show: then it presents without vsync.
constexpr auto SLOW_PRESENT = std::chrono::microseconds(16667);
// Slow presents must come in a row: present() sets the count back to 0 after a quick one.
constexpr int SLOW_PRESENTS_BEFORE_GIVING_UP = 3;

constexpr unsigned GL_RENDERER_NAME = 0x1F01; // GL_RENDERER

} // namespace

// Goes from the cheapest evidence to the dearest: SDL's accelerated flag, then the driver's name,
// then the renderer string that OpenGL itself reports.
bool rendersInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    if ((info.flags & SDL_RENDERER_ACCELERATED) == 0) {
        return true;
    }
    // Six characters are compared so that names such as opengles2 match too. Other accelerated
    // drivers are taken at their flag.
    if (std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    // The renderer's context is current on this thread.
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name =
        getString ? reinterpret_cast<const char*>(getString(GL_RENDERER_NAME)) : nullptr;
    // Without a name there is no sign of software drawing, so the renderer counts as hardware.
    if (!name) {
        return false;
    }
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
        if (std::strstr(name, software)) {
            return true;
        }
    }
    return false;
}

bool graphicsDevicePresent() {
    namespace fs = std::filesystem;
    std::error_code error;
    // is_empty() also returns false when it fails, for example on a missing directory, so error
    // has to be checked after it, in this order.
    if (!fs::is_empty("/dev/dri", error) && !error) {
        return true;
    }
    return fs::exists("/dev/nvidiactl", error);
}

// The presenter owns the renderer from its construction on, so a failure here destroys the
// renderer as well; the caller must not destroy it again.
std::unique_ptr<GpuPresenter> GpuPresenter::create(SDL_Renderer* renderer, std::string& reason) {
    std::unique_ptr<GpuPresenter> p(new GpuPresenter(renderer));
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    // Read back from the renderer, since vsync may have been asked for and not granted.
    p->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    if (!p->createTextures(reason)) {
        return nullptr;
    }
    return p;
}

GpuPresenter::~GpuPresenter() {
    // The renderer takes its textures with it.
    SDL_DestroyRenderer(renderer_);
}

// Serves both create() and rebuild(). prescaled_ is set to null by hand because, unlike picture_,
// it gets no new value here; present() makes it when it next needs it.
bool GpuPresenter::createTextures(std::string& reason) {
    if (picture_) {
        SDL_DestroyTexture(picture_);
    }
    if (prescaled_) {
        SDL_DestroyTexture(prescaled_);
        prescaled_ = nullptr;
    }
    prescaledSize_ = picture::Size{0, 0};
    picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 picture::PICTURE_WIDTH, picture::PICTURE_HEIGHT);
    if (!picture_) {
        reason = SDL_GetError();
        return false;
    }
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    return true;
}

// The reason is dropped: after a failure picture_ is null and present() returns early.
void GpuPresenter::rebuild() {
    std::string reason;
    createTextures(reason);
}

void GpuPresenter::present(const uint8_t* memory, const std::array<uint8_t, 768>& dac) {
    void* pixels = nullptr;
    int pitch = 0;
    if (!picture_ || SDL_LockTexture(picture_, nullptr, &pixels, &pitch) != 0) {
        return;
    }
    // SDL gives the pitch in bytes and it may exceed the row's own length; the conversion counts
    // in pixels, so 1280 bytes become 320.
    picture::convertPicture(memory, picture::dacColours(dac), static_cast<uint32_t*>(pixels),
                            pitch / int(sizeof(uint32_t)));
    SDL_UnlockTexture(picture_);

    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    const picture::Rect area = picture::letterbox(outputWidth, outputHeight, shape_);
    shown_ = area;
    const SDL_Rect destination{area.x, area.y, area.w, area.h};
    const picture::Size wanted = picture::sharpPrescale(area);
    // The target is remade when the wanted size changes, not at each present. If creation fails
    // the stored size goes back to 0x0, so a later present tries again.
    if (!(wanted == prescaledSize_) && SDL_RenderTargetSupported(renderer_)) {
        if (prescaled_) {
            SDL_DestroyTexture(prescaled_);
        }
        prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, wanted.w, wanted.h);
        prescaledSize_ = prescaled_ ? wanted : picture::Size{0, 0};
        if (prescaled_) {
            SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
        }
    }
    // Without a usable target the picture is drawn straight to the window with nearest-pixel
    // sampling.
    SDL_Texture* shown = picture_;
    if (prescaled_ && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
        SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
        // Back to the window before the clear and the final copy, which would otherwise land in
        // the prescaled texture.
        SDL_SetRenderTarget(renderer_, nullptr);
        shown = prescaled_;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // Blackens the bars around the area, which the copy below doesn't cover.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, shown, nullptr, &destination);

    const auto start = std::chrono::steady_clock::now();
    SDL_RenderPresent(renderer_);
    if (vsync_) {
        const bool slow = std::chrono::steady_clock::now() - start > SLOW_PRESENT;
        // On a 30 Hz display a present can block for about 33 ms, over the limit; three such in a
        // row turn vsync off. If SDL refuses the change, vsync_ stays true and the next slow
        // present asks again.
        slowPresents_ = slow ? slowPresents_ + 1 : 0;
        if (slowPresents_ >= SLOW_PRESENTS_BEFORE_GIVING_UP &&
            SDL_RenderSetVSync(renderer_, 0) == 0) {
            vsync_ = false;
        }
    }
}

} // namespace host::live
