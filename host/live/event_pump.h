// SPDX-License-Identifier: GPL-2.0-or-later
// The window's events, taken each time the show's thread waits for a tick:
// key presses go to the show as scan codes, the host's own keys to the
// window (full screen, the CRT look) or the host; closing the window or quitting
// from the desktop asks the show to end, and a picture the window lost
// (exposed, resized, its graphics device reset) is drawn again.
#pragma once

#include "host/live/input/key_translator.h"
#include "host/live/video/live_window.h"
#include "platform/vga.h"

#include <functional>

namespace host::live {

class EventPump {
  public:
    using HostKeys = std::function<void(HostKey)>;

    // send takes the scan codes of the keys struck in the window; hostKey
    // the host's keys that are not the window's own (Pause, the screenshot).
    EventPump(KeyTranslator::Send send, HostKeys hostKey)
        : keys_(std::move(send)), hostKey_(std::move(hostKey)) {}

    // Handles every event queued for window, redrawing it from vga when it
    // lost its picture. Returns true when the show was asked to end.
    bool pump(LiveWindow& window, const platform::Vga& vga);

  private:
    static bool focusLossQueued();

    KeyTranslator keys_;
    HostKeys hostKey_;
};

} // namespace host::live
