// SPDX-License-Identifier: GPL-2.0-or-later
// Turns the window's key events into the bytes a PC keyboard would send, and
// keeps the host's and the desktop's shortcuts away from the show. Ctrl, Alt
// and the Windows keys are held back until it is clear they were not the
// start of a shortcut: a held-back key goes out when another key is struck
// while it is down, or when it is released on its own. The host's own keys
// send nothing, press or release: Alt+Enter (full screen), Pause (pause and
// resume; Ctrl+P too, for keyboards without a Pause key), Ctrl+F5
// (screenshot), Ctrl+F6 (the CRT look on and off), Ctrl+F7 (the sound off and
// on) and F1 (the keys listed), nor
// does the Alt or Ctrl that was only theirs; neither does a modifier whose
// shortcut the desktop took (the window lost the keyboard while it was held).
#pragma once

#include <SDL2/SDL_scancode.h>

#include <bitset>
#include <cstdint>
#include <functional>
#include <vector>

namespace host::live {

// What a key press asks of the host rather than of the show.
enum class HostKey : uint8_t { None, Fullscreen, Pause, Screenshot, CrtLook, Mute, KeysHelp };

class KeyTranslator {
  public:
    using Send = std::function<void(uint8_t scanCode)>;

    explicit KeyTranslator(Send send) : send_(std::move(send)) {}

    // A key went down; repeat for the typematic repeats of a held key.
    // Returns the host's key it was, if it was one (never for a repeat).
    HostKey keyDown(SDL_Scancode key, bool repeat);
    void keyUp(SDL_Scancode key);
    // The events about to be handled end with the window losing the keyboard:
    // the releases among them were made up for keys still held elsewhere.
    void setLosingFocus(bool losing) { losingFocus_ = losing; }

  private:
    static bool heldBack(SDL_Scancode key);
    bool held(SDL_Scancode left, SDL_Scancode right) const;
    HostKey hostKey(SDL_Scancode key) const;
    // The modifiers still held back go nowhere: they were the host key's.
    void swallowWaiting(SDL_Scancode left, SDL_Scancode right);
    void sendHeldBack();
    void sendPress(SDL_Scancode key);
    void sendRelease(SDL_Scancode key);

    Send send_;
    std::vector<SDL_Scancode> waiting_;        // held back, oldest first
    std::bitset<SDL_NUM_SCANCODES> down_;      // pressed, as the show has been told
    std::bitset<SDL_NUM_SCANCODES> swallowed_; // its release must not reach the show
    bool losingFocus_ = false;
};

} // namespace host::live
