// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/input/key_translator.h"

#include "host/live/input/scan_codes.h"

#include <algorithm>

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

bool KeyTranslator::altDown() const {
    auto waiting = [this](SDL_Scancode k) {
        return std::find(waiting_.begin(), waiting_.end(), k) != waiting_.end();
    };
    auto held = [&](SDL_Scancode k) { return down_[k] || swallowed_[k] || waiting(k); };
    return held(SDL_SCANCODE_LALT) || held(SDL_SCANCODE_RALT);
}

bool KeyTranslator::keyDown(SDL_Scancode key, bool repeat) {
    if (key < 0 || key >= SDL_NUM_SCANCODES || swallowed_[key]) {
        return false;
    }
    if (std::find(waiting_.begin(), waiting_.end(), key) != waiting_.end()) {
        return false; // still held back: its repeats wait with it
    }
    if ((key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER) && !repeat && altDown()) {
        // The show never hears of an Alt that was only the toggle's.
        for (SDL_Scancode alt : {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT}) {
            auto it = std::find(waiting_.begin(), waiting_.end(), alt);
            if (it != waiting_.end()) {
                waiting_.erase(it);
                swallowed_[alt] = true;
            }
        }
        swallowed_[key] = true;
        return true;
    }
    if (heldBack(key) && !down_[key]) {
        waiting_.push_back(key);
        return false;
    }
    sendHeldBack();
    sendPress(key);
    return false;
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
    down_[key] = codes.count > 0;
}

void KeyTranslator::sendRelease(SDL_Scancode key) {
    const ScanBytes codes = scanBytesOnRelease(key);
    for (std::size_t i = 0; i < codes.count; ++i) {
        send_(codes.bytes[i]);
    }
    down_[key] = false;
}
