// SPDX-License-Identifier: GPL-2.0-or-later
// SDL's video, started only on a driver that shows something: X11 when
// DISPLAY is set, Wayland when WAYLAND_DISPLAY is, else the console's KMS.
// Left to itself SDL would fall back to an offscreen driver and show
// nothing, and probing Wayland with no session prints to the terminal. A
// driver named in SDL_VIDEODRIVER is used as it stands.
#pragma once

#include <memory>
#include <string>

namespace host::live {

// The windows' class (X11's WM_CLASS, Wayland's application id): the desktop
// entry's name, folded-realm.desktop.
constexpr const char* WINDOW_CLASS = "folded-realm";

class VideoSystem {
  public:
    // SDL's video hints and the window class, set once. SDL reads its hints
    // without a lock, so these go in before the audio device's thread starts.
    static void setHints();
    // nullptr when there is no display.
    static std::unique_ptr<VideoSystem> start();
    ~VideoSystem();
    VideoSystem(const VideoSystem&) = delete;
    VideoSystem& operator=(const VideoSystem&) = delete;

  private:
    VideoSystem() = default;
};

// The drivers to try, given the environment's DISPLAY and WAYLAND_DISPLAY.
std::string videoDrivers(const char* display, const char* waylandDisplay);

} // namespace host::live
