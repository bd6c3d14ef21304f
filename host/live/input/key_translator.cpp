// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/input/key_translator.h"

#include "host/live/input/scan_codes.h"

#include <algorithm>

namespace host::live {

bool KeyTranslator::heldBack(SDL_Scancode key) {
    switch (key) {
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
        return true;
    default:
        return false;
    }
}

// A modifier counts as held whether the show knows of it, it is still waiting, or it was
// swallowed. The last lets Ctrl stay down through F5 and then F6, with both taken as host keys.
bool KeyTranslator::held(SDL_Scancode left, SDL_Scancode right) const {
    auto waiting = [this](SDL_Scancode k) {
        return std::find(waiting_.begin(), waiting_.end(), k) != waiting_.end();
    };
    auto isHeld = [&](SDL_Scancode k) { return down_[k] || swallowed_[k] || waiting(k); };
    return isHeld(left) || isHeld(right);
}

HostKey KeyTranslator::hostKey(SDL_Scancode key) const {
    switch (key) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return held(SDL_SCANCODE_LALT, SDL_SCANCODE_RALT) ? HostKey::Fullscreen : HostKey::None;
    case SDL_SCANCODE_PAUSE:
        return HostKey::Pause;
    case SDL_SCANCODE_P:
        return held(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL) ? HostKey::Pause : HostKey::None;
    case SDL_SCANCODE_F1:
        return HostKey::KeysHelp;
    case SDL_SCANCODE_F5:
        return held(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL) ? HostKey::Screenshot : HostKey::None;
    case SDL_SCANCODE_F6:
        return held(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL) ? HostKey::CrtLook : HostKey::None;
    case SDL_SCANCODE_F7:
        return held(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL) ? HostKey::Mute : HostKey::None;
    default:
        return HostKey::None;
    }
}

// Only modifiers still waiting are moved. One whose press has already gone out stays in down_, so
// that its release is sent too and the show is not left with a stuck key.
void KeyTranslator::swallowWaiting(SDL_Scancode left, SDL_Scancode right) {
    for (SDL_Scancode modifier : {left, right}) {
        auto it = std::find(waiting_.begin(), waiting_.end(), modifier);
        if (it != waiting_.end()) {
            waiting_.erase(it);
            swallowed_[modifier] = true;
        }
    }
}

HostKey KeyTranslator::keyDown(SDL_Scancode key, bool repeat) {
    // A swallowed key stays silent through its repeats until keyUp() clears the mark. The range
    // check comes first because key indexes the bitsets.
    if (key < 0 || key >= SDL_NUM_SCANCODES || swallowed_[key]) {
        return HostKey::None;
    }
    if (std::find(waiting_.begin(), waiting_.end(), key) != waiting_.end()) {
        return HostKey::None; // still held back: its repeats wait with it
    }
    const HostKey host = repeat ? HostKey::None : hostKey(key);
    if (host != HostKey::None) {
        // The show never hears of an Alt or Ctrl that was only the host key's.
        if (host == HostKey::Fullscreen) {
            swallowWaiting(SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
        } else if (key != SDL_SCANCODE_PAUSE && key != SDL_SCANCODE_F1) {
            swallowWaiting(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL);
        }
        // For Ctrl+F5, Ctrl was waiting and is now swallowed along with F5, so neither press nor
        // release of either is sent.
        swallowed_[key] = true;
        return host;
    }
    // A modifier the show already knows to be down is not held back again; its repeats go out like
    // any other key's.
    if (heldBack(key) && !down_[key]) {
        waiting_.push_back(key);
        return HostKey::None;
    }
    // The waiting modifiers go first, oldest first: Ctrl then C reaches the show as Ctrl down, C
    // down.
    sendHeldBack();
    sendPress(key);
    return HostKey::None;
}

void KeyTranslator::keyUp(SDL_Scancode key) {
    if (key < 0 || key >= SDL_NUM_SCANCODES) {
        return;
    }
    if (swallowed_[key]) {
        swallowed_[key] = false;
        return;
    }
    auto it = std::find(waiting_.begin(), waiting_.end(), key);
    if (it != waiting_.end()) {
        if (losingFocus_) {
            waiting_.erase(it); // the desktop's shortcut, not ours to tell
            return;
        }
        // A modifier struck and released alone is sent only now. Its press sets down_, so the test
        // below sends the release right after it. The call empties waiting_, which makes the
        // iterator invalid from here on.
        sendHeldBack();
    }
    if (down_[key]) {
        sendRelease(key);
    }
}

void KeyTranslator::sendHeldBack() {
    for (SDL_Scancode key : waiting_) {
        sendPress(key);
    }
    waiting_.clear();
}

void KeyTranslator::sendPress(SDL_Scancode key) {
    const ScanBytes codes = scanBytesOnPress(key);
    for (std::size_t i = 0; i < codes.count; ++i) {
        send_(codes.bytes[i]);
    }
    // A key without scan codes is not marked as down, so keyUp() sends nothing for it.
    down_[key] = codes.count > 0;
}

void KeyTranslator::sendRelease(SDL_Scancode key) {
    const ScanBytes codes = scanBytesOnRelease(key);
    for (std::size_t i = 0; i < codes.count; ++i) {
        send_(codes.bytes[i]);
    }
    down_[key] = false;
}

} // namespace host::live
