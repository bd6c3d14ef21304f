// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/mode_window.h"

#include "host/app/exit_codes.h"
#include "host/app/outside_text.h"
#include "host/live/video/display_watch.h"

#include <cstdio>

namespace host::live {

namespace {

constexpr const char* DISPLAY_LOST = "show: the display was lost; the show ends";

// The window and video system of a display that went away, never closed.
// Never read: volatile keeps the stores, so that the leak check sees them
// held on purpose rather than lost.
LiveWindow* volatile lostWindow = nullptr;
VideoSystem* volatile lostVideo = nullptr;

} // namespace

bool ModeWindow::open() {
    if (window_ || noDisplay_) {
        return window_ != nullptr;
    }
    std::string reason;
    video_ = VideoSystem::start();
    if (video_) {
        window_ = LiveWindow::open(settings_, reason);
    }
    if (!window_) {
        video_.reset();
        if (reason.empty()) {
            app::tell("show: no display to show the picture on (set DISPLAY or WAYLAND_DISPLAY)");
        } else {
            app::tell("show: cannot open a window: " + reason);
        }
        noDisplay_ = true;
        return false;
    }
    watchDisplay(window_->handle(), DISPLAY_LOST, app::EXIT_NO_DISPLAY);
    timing_.windowOpened();
    for (const std::string& warning : warnings_) {
        app::tell(warning);
    }
    warnings_.clear();
    return true;
}

bool ModeWindow::checkLost() {
    if (window_ && displayLost()) {
        displayGone();
    } else if (window_ && !displayRefused().empty()) {
        displayGone("show: " + displayRefused() + "; the show ends");
    }
    return noDisplay_;
}

void ModeWindow::displayGone(const std::string& why) {
    // The X server went away, or will not draw into the window any more:
    // nothing to show the picture on.
    app::tell(why.empty() ? DISPLAY_LOST : why);
    // Kept, not closed: closing them talks to the server, and SDL's second
    // connection to it would end the process at once.
    timing_.windowClosing(*window_);
    lostWindow = window_.release();
    lostVideo = video_.release();
    noDisplay_ = true;
}

void ModeWindow::close() {
    checkLost();
    if (window_) {
        timing_.windowClosing(*window_);
    }
    window_.reset();
    video_.reset();
}

void ModeWindow::warn(const std::string& line) {
    if (window_) {
        app::tell(line);
    } else {
        warnings_.push_back(line);
    }
}

} // namespace host::live
