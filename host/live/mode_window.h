// SPDX-License-Identifier: GPL-2.0-or-later
// The window as mode 13h has it: opened when the show enters the mode,
// closed when it returns to text mode, so a start-up that fails prints to
// the terminal as DOS would and needs no display. Lines for the user are
// held until the window is up (so that a start-up that ends at once shows
// the show's own line alone), then told at once. An X server that goes
// away leaves the window given up, never closed.
#pragma once

#include "host/live/timing_report.h"
#include "host/live/video/live_window.h"
#include "host/live/video/video_system.h"

#include <memory>
#include <string>
#include <vector>

namespace host::live {

class ModeWindow {
  public:
    ModeWindow(WindowSettings settings, TimingReport& timing, std::vector<std::string> warnings)
        : settings_(settings), timing_(timing), warnings_(std::move(warnings)) {}
    ~ModeWindow() { close(); }
    ModeWindow(const ModeWindow&) = delete;
    ModeWindow& operator=(const ModeWindow&) = delete;

    // Opens the window, once; false with a line on standard error when there
    // is no display to open it on (noDisplay() from then on).
    bool open();
    // Closes it (a lost display's is only given up).
    void close();
    // The open window, or null.
    LiveWindow* get() const { return window_.get(); }
    bool noDisplay() const { return noDisplay_; }

    // True once the display has gone, or refused to draw into the window
    // (another program destroyed it): the window is given up, with its line
    // on standard error. Asked before each use of the window.
    bool checkLost();
    // The display went in the middle of a call (DisplayGone was thrown), or
    // why (a line of its own) it is given up.
    void displayGone(const std::string& why = "");

    // Told at once while the window is up, else when it opens.
    void warn(const std::string& line);

  private:
    WindowSettings settings_;
    TimingReport& timing_;
    std::vector<std::string> warnings_;
    std::unique_ptr<VideoSystem> video_;
    std::unique_ptr<LiveWindow> window_;
    bool noDisplay_ = false;
};

} // namespace host::live
