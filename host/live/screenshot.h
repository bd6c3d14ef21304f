// SPDX-License-Identifier: GPL-2.0-or-later
// Ctrl+F5: the picture on screen as two PNG files in the user's pictures
// folder (made if missing): the frame itself, 320x200 with its palette at
// the DAC's levels, and the window's 4:3 area at its size with the look it
// has (sharp or CRT). Names are show-YYYYMMDD-HHMMSS.png and
// show-YYYYMMDD-HHMMSS-WxH[-crt].png, with -2, -3, ... after the time when
// taken; a file is only ever created new, never overwritten. One line on
// standard error names the files, or says why there are none.
#pragma once

#include "host/live/video/presenter.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace host::live {

struct ScreenshotFiles {
    std::filesystem::path frame;
    std::filesystem::path shown;
};

// Writes both files into folder, named from stamp (YYYYMMDD-HHMMSS); false
// and a one-line reason when it cannot.
bool writeScreenshot(const std::filesystem::path& folder, const std::string& stamp,
                     const uint8_t* memory, const std::array<uint8_t, 768>& dac, int width,
                     int height, Look look, ScreenshotFiles& files, std::string& error);

class Screenshots {
  public:
    // Copies the picture at once; the files are written on a thread of their
    // own, so the show's frames keep their time.
    void take(const uint8_t* memory, const std::array<uint8_t, 768>& dac, int width, int height,
              Look look);
    // Waits for the files still being written.
    ~Screenshots();

  private:
    std::vector<std::thread> writers_;
};

} // namespace host::live
