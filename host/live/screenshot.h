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
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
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

// Takes the shots, and writes them one after another on one thread of its
// own, so the show's frames keep their time and a thousand shots cost no
// more than one.
class Screenshots {
  public:
    // At most this many wait to be written; one more is refused in a line.
    static constexpr std::size_t MOST_WAITING = 8;

    Screenshots() = default;
    // Writes the shots still waiting, then ends the thread.
    ~Screenshots();
    Screenshots(const Screenshots&) = delete;
    Screenshots& operator=(const Screenshots&) = delete;

    // Copies the picture at once for the thread to write.
    void take(const uint8_t* memory, const std::array<uint8_t, 768>& dac, int width, int height,
              Look look);

  private:
    struct Shot {
        std::vector<uint8_t> picture;
        std::array<uint8_t, 768> dac;
        int width;
        int height;
        Look look;
        std::string stamp;
    };
    void writeShots();

    std::mutex mutex_;
    std::condition_variable waiting_;
    std::deque<Shot> shots_;
    bool ending_ = false;
    std::thread writer_; // started with the first shot
};

} // namespace host::live
