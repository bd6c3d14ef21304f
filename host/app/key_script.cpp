// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/key_script.h"

#include "host/app/key_names.h"
#include "host/app/outside_text.h"
#include "host/files/input_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace host::app {

namespace {

// Turns a --keys script into frame and scan code events, then replays them as frames begin.
// parseKeyScript picks the route: text after '@' names a file for parseFile, other text goes to
// parseArgument, and both pass single items to parseItem. The first bad item ends the parse with
// its reason in error. A number must fill its whole text, so blanks, signs and values beyond 32
// bits are refused. KeyScript sorts the events once, and frameBegins then walks them in one
// direction.
bool parseNumber(const std::string& text, int base, uint32_t& value) {
    if (text.empty()) {
        return false;
    }
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    return ec == std::errc() && ptr == end;
}

// One or two hexadecimal digits are a scan code, as scripts have always
// written them; anything else is a key's name.
std::optional<uint8_t> keyCode(const std::string& text) {
    uint32_t code = 0;
    // "1E" is read as hexadecimal; "q" fails as a number and "space" is too long, so both are
    // looked up as names.
    if (text.size() <= 2 && parseNumber(text, 16, code)) {
        return static_cast<uint8_t>(code);
    }
    return scanCodeNamed(text);
}

bool isSeparator(char c) {
    return c == ',' || std::isspace(static_cast<unsigned char>(c));
}

bool parseItem(const std::string& item, const std::string& where, std::vector<ScriptedKey>& keys,
               std::string& error) {
    const auto colon = item.find(':');
    uint32_t frame = 0;
    const std::optional<uint8_t> code =
        colon == std::string::npos ? std::nullopt : keyCode(item.substr(colon + 1));
    // Without a colon, code is empty and the test stops before the frame is parsed.
    if (!code || !parseNumber(item.substr(0, colon), 10, frame)) {
        error = "bad key event \"" + oneLine(item) + "\" " + where +
                ": expected FRAME:KEY, a decimal frame and a hex scan code or a key's name "
                "(120:39, 120:space, 121:space-up)";
        return false;
    }
    keys.push_back(ScriptedKey{frame, *code});
    return true;
}

// On the command line: items between commas, none empty.
bool parseArgument(const std::string& text, std::vector<ScriptedKey>& keys, std::string& error) {
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = text.find(',', from);
        // For the last item comma is npos, and substr cuts the oversized count at the end of the
        // text.
        const std::string item = text.substr(from, comma - from);
        if (!parseItem(item, "in --keys", keys, error)) {
            return false;
        }
        if (comma == std::string::npos) {
            return true;
        }
        from = comma + 1;
    }
}

// In a file: items between commas or white space, '#' to the line's end a comment.
bool parseFile(const std::string& text, const std::string& file, std::vector<ScriptedKey>& keys,
               std::string& error) {
    std::size_t line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Must come before the isSeparator test, which also accepts a newline and would leave it
        // uncounted.
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n') {
                ++i;
            }
        } else if (isSeparator(c)) {
            ++i;
        } else {
            std::size_t end = i;
            while (end < text.size() && !isSeparator(text[end]) && text[end] != '#') {
                ++end;
            }
            const std::string where = "on line " + std::to_string(line) + " of " + oneLine(file);
            if (!parseItem(text.substr(i, end - i), where, keys, error)) {
                return false;
            }
            i = end;
        }
    }
    return true;
}

} // namespace

// Events parsed before a bad item stay in keys on refusal. A file of comments alone succeeds with
// no events, whereas an empty argument is refused.
bool parseKeyScript(const std::string& text, std::vector<ScriptedKey>& keys, std::string& error) {
    keys.clear();
    if (text.starts_with('@')) {
        const std::string file = text.substr(1);
        std::optional<std::string> script;
        std::string reason;
        if (file.empty() || !files::readWholeFile(file, KEY_SCRIPT_LIMIT_BYTES, script, reason)) {
            error = "cannot read the key script " + oneLine(file.empty() ? "\"\"" : file) + ": " +
                    (file.empty() ? "--keys @FILE needs a file name" : reason);
            return false;
        }
        return parseFile(*script, file, keys, error);
    }
    if (text.empty()) {
        error = "--keys needs at least one FRAME:KEY item";
        return false;
    }
    // parseItem would refuse the empty last item anyway; this gives a plainer reason.
    if (text.back() == ',') {
        error = "bad key event \"\" in --keys: trailing comma";
        return false;
    }
    return parseArgument(text, keys, error);
}

std::string keyScriptItem(const ScriptedKey& key) {
    return std::to_string(key.frame) + ":" + scanCodeText(key.code);
}

KeyScript::KeyScript(std::vector<ScriptedKey> keys) : keys_(std::move(keys)) {
    // Stable, so events of one frame keep their script order, such as a press before its release.
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
}

void KeyScript::frameBegins(uint32_t frame, const std::function<bool(uint8_t code)>& send) {
    // Events of frames already past are stepped over without being sent or counted as dropped:
    // with events at 3 and 5, a first call for frame 5 sends only the second.
    for (; next_ < keys_.size() && keys_[next_].frame <= frame; ++next_) {
        if (keys_[next_].frame == frame && !send(keys_[next_].code) && dropped_++ == 0) {
            firstDropped_ = frame;
        }
    }
}

} // namespace host::app
