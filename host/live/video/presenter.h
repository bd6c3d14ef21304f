// SPDX-License-Identifier: GPL-2.0-or-later
// One way of getting the picture from display memory into the window.
#pragma once

#include "host/picture/screen_shape.h"

#include <array>
#include <cstdint>

namespace host::live {

// How the picture looks: sharp square pixels, or as a VGA monitor showed it.
enum class Look : uint8_t { Sharp, Crt };

class Presenter {
  public:
    virtual ~Presenter() = default;
    // Shows display memory through the DAC, fitted to the window as it is now.
    virtual void present(const uint8_t* memory, const std::array<uint8_t, 768>& dac) = 0;
    // The graphics device was reset and its textures are gone.
    virtual void rebuild() {}
    virtual bool vsync() const { return false; }
    // Where the picture went in the window's pixels the last time.
    picture::Rect shownArea() const { return shown_; }
    // The shape the picture is fitted in from the next present on.
    void setShape(picture::Shape shape) { shape_ = shape; }

  protected:
    picture::Rect shown_{0, 0, 0, 0};
    picture::Shape shape_ = picture::FOUR_THREE;
};

} // namespace host::live
