// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/web/page_keys.h"

#include "host/app/scan_code.h"

#include <algorithm>
#include <array>

namespace host::web {

namespace {

// The make code alone does not tell keys apart: Home and Numpad7 both have 0x47, and extended is
// what separates them.
struct KeyPlace {
    std::string_view code;
    uint8_t make;
    bool extended;
};

// Key places as the browser names them, and their set-1 make codes.
constexpr std::array KEYS = {
    KeyPlace{"Escape", 0x01, false},
    KeyPlace{"Digit1", 0x02, false},
    KeyPlace{"Digit2", 0x03, false},
    KeyPlace{"Digit3", 0x04, false},
    KeyPlace{"Digit4", 0x05, false},
    KeyPlace{"Digit5", 0x06, false},
    KeyPlace{"Digit6", 0x07, false},
    KeyPlace{"Digit7", 0x08, false},
    KeyPlace{"Digit8", 0x09, false},
    KeyPlace{"Digit9", 0x0A, false},
    KeyPlace{"Digit0", 0x0B, false},
    KeyPlace{"Minus", 0x0C, false},
    KeyPlace{"Equal", 0x0D, false},
    KeyPlace{"Backspace", 0x0E, false},
    KeyPlace{"Tab", 0x0F, false},
    KeyPlace{"KeyQ", 0x10, false},
    KeyPlace{"KeyW", 0x11, false},
    KeyPlace{"KeyE", 0x12, false},
    KeyPlace{"KeyR", 0x13, false},
    KeyPlace{"KeyT", 0x14, false},
    KeyPlace{"KeyY", 0x15, false},
    KeyPlace{"KeyU", 0x16, false},
    KeyPlace{"KeyI", 0x17, false},
    KeyPlace{"KeyO", 0x18, false},
    KeyPlace{"KeyP", 0x19, false},
    KeyPlace{"BracketLeft", 0x1A, false},
    KeyPlace{"BracketRight", 0x1B, false},
    KeyPlace{"Enter", 0x1C, false},
    KeyPlace{"ControlLeft", 0x1D, false},
    KeyPlace{"KeyA", 0x1E, false},
    KeyPlace{"KeyS", 0x1F, false},
    KeyPlace{"KeyD", 0x20, false},
    KeyPlace{"KeyF", 0x21, false},
    KeyPlace{"KeyG", 0x22, false},
    KeyPlace{"KeyH", 0x23, false},
    KeyPlace{"KeyJ", 0x24, false},
    KeyPlace{"KeyK", 0x25, false},
    KeyPlace{"KeyL", 0x26, false},
    KeyPlace{"Semicolon", 0x27, false},
    KeyPlace{"Quote", 0x28, false},
    KeyPlace{"Backquote", 0x29, false},
    KeyPlace{"ShiftLeft", 0x2A, false},
    KeyPlace{"Backslash", 0x2B, false},
    KeyPlace{"KeyZ", 0x2C, false},
    KeyPlace{"KeyX", 0x2D, false},
    KeyPlace{"KeyC", 0x2E, false},
    KeyPlace{"KeyV", 0x2F, false},
    KeyPlace{"KeyB", 0x30, false},
    KeyPlace{"KeyN", 0x31, false},
    KeyPlace{"KeyM", 0x32, false},
    KeyPlace{"Comma", 0x33, false},
    KeyPlace{"Period", 0x34, false},
    KeyPlace{"Slash", 0x35, false},
    KeyPlace{"ShiftRight", 0x36, false},
    KeyPlace{"NumpadMultiply", 0x37, false},
    KeyPlace{"AltLeft", 0x38, false},
    KeyPlace{"Space", 0x39, false},
    KeyPlace{"CapsLock", 0x3A, false},
    KeyPlace{"F1", 0x3B, false},
    KeyPlace{"F2", 0x3C, false},
    KeyPlace{"F3", 0x3D, false},
    KeyPlace{"F4", 0x3E, false},
    KeyPlace{"F5", 0x3F, false},
    KeyPlace{"F6", 0x40, false},
    KeyPlace{"F7", 0x41, false},
    KeyPlace{"F8", 0x42, false},
    KeyPlace{"F9", 0x43, false},
    KeyPlace{"F10", 0x44, false},
    KeyPlace{"NumLock", 0x45, false},
    KeyPlace{"ScrollLock", 0x46, false},
    KeyPlace{"Numpad7", 0x47, false},
    KeyPlace{"Numpad8", 0x48, false},
    KeyPlace{"Numpad9", 0x49, false},
    KeyPlace{"NumpadSubtract", 0x4A, false},
    KeyPlace{"Numpad4", 0x4B, false},
    KeyPlace{"Numpad5", 0x4C, false},
    KeyPlace{"Numpad6", 0x4D, false},
    KeyPlace{"NumpadAdd", 0x4E, false},
    KeyPlace{"Numpad1", 0x4F, false},
    KeyPlace{"Numpad2", 0x50, false},
    KeyPlace{"Numpad3", 0x51, false},
    KeyPlace{"Numpad0", 0x52, false},
    KeyPlace{"NumpadDecimal", 0x53, false},
    KeyPlace{"IntlBackslash", 0x56, false},
    KeyPlace{"F11", 0x57, false},
    KeyPlace{"F12", 0x58, false},
    KeyPlace{"IntlRo", 0x73, false},
    KeyPlace{"IntlYen", 0x7D, false},
    KeyPlace{"NumpadEnter", 0x1C, true},
    KeyPlace{"ControlRight", 0x1D, true},
    KeyPlace{"NumpadDivide", 0x35, true},
    KeyPlace{"AltRight", 0x38, true},
    KeyPlace{"Home", 0x47, true},
    KeyPlace{"ArrowUp", 0x48, true},
    KeyPlace{"PageUp", 0x49, true},
    KeyPlace{"ArrowLeft", 0x4B, true},
    KeyPlace{"ArrowRight", 0x4D, true},
    KeyPlace{"End", 0x4F, true},
    KeyPlace{"ArrowDown", 0x50, true},
    KeyPlace{"PageDown", 0x51, true},
    KeyPlace{"Insert", 0x52, true},
    KeyPlace{"Delete", 0x53, true},
    KeyPlace{"MetaLeft", 0x5B, true},
    KeyPlace{"MetaRight", 0x5C, true},
    KeyPlace{"ContextMenu", 0x5D, true},
};

// Linear search by exact, case-sensitive name; null when the table has no such key. The pointer is
// into the constant table, so it stays valid.
const KeyPlace* find(std::string_view code) {
    const auto it =
        std::find_if(KEYS.begin(), KEYS.end(), [&](const KeyPlace& k) { return k.code == code; });
    return it == KEYS.end() ? nullptr : &*it;
}

// The key at a browser's key place.
app::scan_code::Key keyOf(std::string_view code) {
    using Kind = app::scan_code::Key::Kind;
    // Pause and PrintScreen have kinds of their own instead of table rows, because a make code and
    // an extended flag cannot describe what they send.
    if (code == "Pause") {
        return {Kind::Pause};
    }
    if (code == "PrintScreen") {
        return {Kind::PrintScreen};
    }
    const KeyPlace* key = find(code);
    // A name outside the table gives a default Key, which stands for a key the PC keyboard has
    // not.
    if (key == nullptr) {
        return {};
    }
    return {key->extended ? Kind::Extended : Kind::Plain, key->make};
}

// Copies the first count bytes of the fixed buffer; the rest of it is not part of the sequence.
std::vector<uint8_t> vectorOf(const app::scan_code::Bytes& bytes) {
    return {bytes.bytes, bytes.bytes + bytes.count};
}

// The modifiers that wait before the show hears of them. Shift is not among them, so it goes to
// the show as soon as it is struck.
constexpr std::array<std::string_view, 6> HELD_BACK = {"ControlLeft", "ControlRight", "AltLeft",
                                                       "AltRight",    "MetaLeft",     "MetaRight"};

bool heldBack(std::string_view code) {
    return std::find(HELD_BACK.begin(), HELD_BACK.end(), code) != HELD_BACK.end();
}

bool contains(const std::vector<std::string>& list, std::string_view code) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

// Drops every entry equal to code and does nothing if there is none, keeping the order of the
// others.
void remove(std::vector<std::string>& list, std::string_view code) {
    list.erase(std::remove(list.begin(), list.end(), code), list.end());
}

} // namespace

std::vector<uint8_t> scanCodesOnPress(std::string_view code) {
    return vectorOf(app::scan_code::onPress(keyOf(code)));
}

std::vector<uint8_t> scanCodesOnRelease(std::string_view code) {
    return vectorOf(app::scan_code::onRelease(keyOf(code)));
}

// A key that is down is in one of the three lists, whatever the show knows of it. Keys the PC
// keyboard has not are in none, so they do not count as down here.
bool PageKeys::isDown(std::string_view code) const {
    return contains(down_, code) || contains(swallowed_, code) || contains(waiting_, code);
}

// Takes the modifier without its side: "Alt" asks for AltLeft and AltRight. All three lists count,
// so Ctrl still makes Ctrl+F5 after the show has been told of it, and Alt still makes a second
// Alt+Enter after the first one swallowed it.
bool PageKeys::held(std::string_view modifier) const {
    return isDown(std::string(modifier) + "Left") || isDown(std::string(modifier) + "Right");
}

// Decides from the keys already down, so it has to be asked before code itself enters a list.
// Pause is the page's key with or without modifiers; a plain Enter, F5 or F6 goes on to the show.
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

// Moves the modifier from waiting to swallowed, both sides if both wait, so its release sends
// nothing either. One the show has already heard stays in down_, since the show still needs its
// release.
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
    // The second test catches a repeated keydown that comes without the repeat flag; it would
    // otherwise enter the key in a list twice.
    if (repeat || isDown(code)) {
        return PageKey::None;
    }
    const PageKey key = pageKey(code);
    if (key != PageKey::None) {
        // The modifier that made the combination goes with it. Pause needs none, so a modifier
        // waiting at that moment goes on waiting.
        if (key == PageKey::Fullscreen) {
            swallowWaiting("Alt");
        } else if (key != PageKey::Pause) {
            swallowWaiting("Control");
        }
        // Kept as swallowed so that the matching keyup is taken here and the show gets no release
        // without a press.
        swallowed_.emplace_back(code);
        return key;
    }
    if (heldBack(code)) {
        waiting_.emplace_back(code);
        return PageKey::None;
    }
    // Waiting modifiers go first, so the show sees them down before the key. ControlLeft then
    // KeyC: nothing is sent at the first event, and at the second the press of 0x1D, then that of
    // 0x2E.
    sendWaiting();
    press(std::string(code));
    return PageKey::None;
}

// A key found in no list sends nothing, for instance one let go after focusLost() has already
// released it.
void PageKeys::up(std::string_view code) {
    if (contains(swallowed_, code)) {
        remove(swallowed_, code);
        return;
    }
    // A modifier released with no other key struck is sent now as a press, which puts it into
    // down_, and the next test then sends its release. Others still waiting are pressed along with
    // it: with ControlLeft and then AltLeft down, releasing AltLeft sends both presses and one
    // release, and ControlLeft stays in down_.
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
    // Ends because release() takes its key out of down_ before it sends anything. Releases go out
    // in the order the keys were pressed.
    while (!down_.empty()) {
        release(down_.front());
    }
}

void PageKeys::sendWaiting() {
    std::vector<std::string> waiting;
    // Emptied before the first byte is sent: the loop runs over a list of its own, while press()
    // enters the keys in down_.
    waiting.swap(waiting_);
    for (const std::string& code : waiting) {
        press(code);
    }
}

// Sends the whole press sequence byte by byte, then records the key so that up() or focusLost()
// can release it later.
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
