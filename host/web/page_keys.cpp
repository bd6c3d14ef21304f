// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/web/page_keys.h"

#include <algorithm>
#include <array>

namespace host::web {

namespace {

constexpr uint8_t EXTENDED = 0xE0;
constexpr uint8_t BREAK_BIT = 0x80;

struct Key {
    std::string_view code;
    uint8_t make;
    bool extended;
};

// Key places as the browser names them, and their set-1 make codes.
constexpr std::array KEYS = {
    Key{"Escape", 0x01, false},
    Key{"Digit1", 0x02, false},
    Key{"Digit2", 0x03, false},
    Key{"Digit3", 0x04, false},
    Key{"Digit4", 0x05, false},
    Key{"Digit5", 0x06, false},
    Key{"Digit6", 0x07, false},
    Key{"Digit7", 0x08, false},
    Key{"Digit8", 0x09, false},
    Key{"Digit9", 0x0A, false},
    Key{"Digit0", 0x0B, false},
    Key{"Minus", 0x0C, false},
    Key{"Equal", 0x0D, false},
    Key{"Backspace", 0x0E, false},
    Key{"Tab", 0x0F, false},
    Key{"KeyQ", 0x10, false},
    Key{"KeyW", 0x11, false},
    Key{"KeyE", 0x12, false},
    Key{"KeyR", 0x13, false},
    Key{"KeyT", 0x14, false},
    Key{"KeyY", 0x15, false},
    Key{"KeyU", 0x16, false},
    Key{"KeyI", 0x17, false},
    Key{"KeyO", 0x18, false},
    Key{"KeyP", 0x19, false},
    Key{"BracketLeft", 0x1A, false},
    Key{"BracketRight", 0x1B, false},
    Key{"Enter", 0x1C, false},
    Key{"ControlLeft", 0x1D, false},
    Key{"KeyA", 0x1E, false},
    Key{"KeyS", 0x1F, false},
    Key{"KeyD", 0x20, false},
    Key{"KeyF", 0x21, false},
    Key{"KeyG", 0x22, false},
    Key{"KeyH", 0x23, false},
    Key{"KeyJ", 0x24, false},
    Key{"KeyK", 0x25, false},
    Key{"KeyL", 0x26, false},
    Key{"Semicolon", 0x27, false},
    Key{"Quote", 0x28, false},
    Key{"Backquote", 0x29, false},
    Key{"ShiftLeft", 0x2A, false},
    Key{"Backslash", 0x2B, false},
    Key{"KeyZ", 0x2C, false},
    Key{"KeyX", 0x2D, false},
    Key{"KeyC", 0x2E, false},
    Key{"KeyV", 0x2F, false},
    Key{"KeyB", 0x30, false},
    Key{"KeyN", 0x31, false},
    Key{"KeyM", 0x32, false},
    Key{"Comma", 0x33, false},
    Key{"Period", 0x34, false},
    Key{"Slash", 0x35, false},
    Key{"ShiftRight", 0x36, false},
    Key{"NumpadMultiply", 0x37, false},
    Key{"AltLeft", 0x38, false},
    Key{"Space", 0x39, false},
    Key{"CapsLock", 0x3A, false},
    Key{"F1", 0x3B, false},
    Key{"F2", 0x3C, false},
    Key{"F3", 0x3D, false},
    Key{"F4", 0x3E, false},
    Key{"F5", 0x3F, false},
    Key{"F6", 0x40, false},
    Key{"F7", 0x41, false},
    Key{"F8", 0x42, false},
    Key{"F9", 0x43, false},
    Key{"F10", 0x44, false},
    Key{"NumLock", 0x45, false},
    Key{"ScrollLock", 0x46, false},
    Key{"Numpad7", 0x47, false},
    Key{"Numpad8", 0x48, false},
    Key{"Numpad9", 0x49, false},
    Key{"NumpadSubtract", 0x4A, false},
    Key{"Numpad4", 0x4B, false},
    Key{"Numpad5", 0x4C, false},
    Key{"Numpad6", 0x4D, false},
    Key{"NumpadAdd", 0x4E, false},
    Key{"Numpad1", 0x4F, false},
    Key{"Numpad2", 0x50, false},
    Key{"Numpad3", 0x51, false},
    Key{"Numpad0", 0x52, false},
    Key{"NumpadDecimal", 0x53, false},
    Key{"IntlBackslash", 0x56, false},
    Key{"F11", 0x57, false},
    Key{"F12", 0x58, false},
    Key{"IntlRo", 0x73, false},
    Key{"IntlYen", 0x7D, false},
    Key{"NumpadEnter", 0x1C, true},
    Key{"ControlRight", 0x1D, true},
    Key{"NumpadDivide", 0x35, true},
    Key{"AltRight", 0x38, true},
    Key{"Home", 0x47, true},
    Key{"ArrowUp", 0x48, true},
    Key{"PageUp", 0x49, true},
    Key{"ArrowLeft", 0x4B, true},
    Key{"ArrowRight", 0x4D, true},
    Key{"End", 0x4F, true},
    Key{"ArrowDown", 0x50, true},
    Key{"PageDown", 0x51, true},
    Key{"Insert", 0x52, true},
    Key{"Delete", 0x53, true},
    Key{"MetaLeft", 0x5B, true},
    Key{"MetaRight", 0x5C, true},
    Key{"ContextMenu", 0x5D, true},
};

const Key* find(std::string_view code) {
    const auto it =
        std::find_if(KEYS.begin(), KEYS.end(), [&](const Key& k) { return k.code == code; });
    return it == KEYS.end() ? nullptr : &*it;
}

std::vector<uint8_t> codeBytes(std::string_view code, uint8_t breakBit) {
    const Key* key = find(code);
    if (key == nullptr) {
        return {};
    }
    const auto make = static_cast<uint8_t>(key->make | breakBit);
    if (key->extended) {
        return {EXTENDED, make};
    }
    return {make};
}

constexpr std::array<std::string_view, 6> HELD_BACK = {"ControlLeft", "ControlRight", "AltLeft",
                                                       "AltRight",    "MetaLeft",     "MetaRight"};

bool heldBack(std::string_view code) {
    return std::find(HELD_BACK.begin(), HELD_BACK.end(), code) != HELD_BACK.end();
}

bool contains(const std::vector<std::string>& list, std::string_view code) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

void remove(std::vector<std::string>& list, std::string_view code) {
    list.erase(std::remove(list.begin(), list.end(), code), list.end());
}

} // namespace

std::vector<uint8_t> scanCodesOnPress(std::string_view code) {
    if (code == "Pause") {
        // Its whole press and release at once, and nothing when let go.
        return {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
    }
    if (code == "PrintScreen") {
        return {0xE0, 0x2A, 0xE0, 0x37};
    }
    return codeBytes(code, 0);
}

std::vector<uint8_t> scanCodesOnRelease(std::string_view code) {
    if (code == "Pause") {
        return {};
    }
    if (code == "PrintScreen") {
        return {0xE0, 0xB7, 0xE0, 0xAA};
    }
    return codeBytes(code, BREAK_BIT);
}

bool PageKeys::isDown(std::string_view code) const {
    return contains(down_, code) || contains(swallowed_, code) || contains(waiting_, code);
}

bool PageKeys::held(std::string_view modifier) const {
    return isDown(std::string(modifier) + "Left") || isDown(std::string(modifier) + "Right");
}

PageKey PageKeys::pageKey(std::string_view code) const {
    if ((code == "Enter" || code == "NumpadEnter") && held("Alt")) {
        return PageKey::Fullscreen;
    }
    if (code == "Pause") {
        return PageKey::Pause;
    }
    if (code == "F5" && held("Control")) {
        return PageKey::Screenshot;
    }
    if (code == "F6" && held("Control")) {
        return PageKey::CrtLook;
    }
    return PageKey::None;
}

void PageKeys::swallowWaiting(std::string_view modifier) {
    for (const char* side : {"Left", "Right"}) {
        const std::string code = std::string(modifier) + side;
        if (contains(waiting_, code)) {
            remove(waiting_, code);
            swallowed_.push_back(code);
        }
    }
}

PageKey PageKeys::down(std::string_view code, bool repeat) {
    if (repeat || isDown(code)) {
        return PageKey::None;
    }
    const PageKey key = pageKey(code);
    if (key != PageKey::None) {
        if (key == PageKey::Fullscreen) {
            swallowWaiting("Alt");
        } else if (key != PageKey::Pause) {
            swallowWaiting("Control");
        }
        swallowed_.emplace_back(code);
        return key;
    }
    if (heldBack(code)) {
        waiting_.emplace_back(code);
        return PageKey::None;
    }
    sendWaiting();
    press(std::string(code));
    return PageKey::None;
}

void PageKeys::up(std::string_view code) {
    if (contains(swallowed_, code)) {
        remove(swallowed_, code);
        return;
    }
    if (contains(waiting_, code)) {
        sendWaiting();
    }
    if (contains(down_, code)) {
        release(std::string(code));
    }
}

void PageKeys::focusLost() {
    waiting_.clear();
    swallowed_.clear();
    while (!down_.empty()) {
        release(down_.front());
    }
}

void PageKeys::sendWaiting() {
    std::vector<std::string> waiting;
    waiting.swap(waiting_);
    for (const std::string& code : waiting) {
        press(code);
    }
}

void PageKeys::press(const std::string& code) {
    const std::vector<uint8_t> bytes = scanCodesOnPress(code);
    for (uint8_t b : bytes) {
        send_(b);
    }
    // Keys the PC has not (and Pause, which has no release) are not down.
    if (!bytes.empty() && code != "Pause") {
        down_.push_back(code);
    }
}

// By value: the code may be the very entry of down_ that goes.
void PageKeys::release(std::string code) {
    remove(down_, code);
    for (uint8_t b : scanCodesOnRelease(code)) {
        send_(b);
    }
}

} // namespace host::web
