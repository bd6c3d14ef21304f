// SPDX-License-Identifier: GPL-2.0-or-later
// The page's keyboard as a PC keyboard: each key event of the browser (its
// KeyboardEvent.code names the key's place, not its character) becomes the
// set-1 scan codes a PC keyboard sends, press and release. A browser's own
// auto-repeat is one press: the show hears a held key once, however long it
// is held. As in the live host, Ctrl, Alt and Meta are held back until
// another key is struck while they are down, or they are released alone, so
// the browser's and the desktop's shortcuts never reach the show; the
// page's own keys send nothing: Alt+Enter (full screen), Pause, Ctrl+F5
// (screenshot) and Ctrl+F6 (the CRT look), nor does their Alt or Ctrl.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host::web {

enum class PageKey : int { None = 0, Fullscreen = 1, Pause = 2, Screenshot = 3, CrtLook = 4 };

// The scan codes a key sends when pressed and when released (none: not a
// key of a PC keyboard).
std::vector<uint8_t> scanCodesOnPress(std::string_view code);
std::vector<uint8_t> scanCodesOnRelease(std::string_view code);

class PageKeys {
  public:
    using Send = std::function<void(uint8_t scanCode)>;

    explicit PageKeys(Send send) : send_(std::move(send)) {}

    // A keydown; repeat for the browser's auto-repeat. Returns the page's key
    // it was, if it was one.
    PageKey down(std::string_view code, bool repeat);
    void up(std::string_view code);
    // The page lost the keyboard: no release will come for the keys still
    // down, so the show hears them released now; modifiers held back were
    // the desktop's and go nowhere.
    void focusLost();

  private:
    bool isDown(std::string_view code) const;
    bool held(std::string_view modifier) const;
    PageKey pageKey(std::string_view code) const;
    void swallowWaiting(std::string_view modifier);
    void sendWaiting();
    void press(const std::string& code);
    void release(std::string code);

    Send send_;
    std::vector<std::string> waiting_;   // held back, oldest first
    std::vector<std::string> down_;      // pressed, as the show has been told
    std::vector<std::string> swallowed_; // down, but the show is not to hear of them
};

} // namespace host::web
