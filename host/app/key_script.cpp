// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/key_script.h"

#include "host/app/key_names.h"
#include "host/app/outside_text.h"
#include "host/files/small_file.h"

#include <cctype>
#include <charconv>
#include <optional>

namespace host::app {

namespace {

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
    if (text.size() <= 2 && parseNumber(text, 16, code)) {
        return static_cast<uint8_t>(code);
    }
    return scanCodeNamed(text);
}

bool isSeparator(char c) {
    return c == ',' || std::isspace(static_cast<unsigned char>(c));
}

// where: "in --keys" or "on line N of FILE".
bool parseItems(const std::string& text, const std::string& file, std::vector<ScriptedKey>& keys,
                std::string& error) {
    std::size_t line = 1;
    std::size_t i = 0;
    auto where = [&] {
        return file.empty() ? std::string("in --keys")
                            : "on line " + std::to_string(line) + " of " + oneLine(file);
    };
    while (i < text.size()) {
        const char c = text[i];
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
            const std::string item = text.substr(i, end - i);
            const auto colon = item.find(':');
            uint32_t frame = 0;
            const std::optional<uint8_t> code =
                colon == std::string::npos ? std::nullopt : keyCode(item.substr(colon + 1));
            if (!code || !parseNumber(item.substr(0, colon), 10, frame)) {
                error = "bad key event \"" + oneLine(item) + "\" " + where() +
                        ": expected FRAME:KEY, a decimal frame and a hex scan code or a key's "
                        "name (120:39, 120:space, 121:space-up)";
                return false;
            }
            keys.push_back(ScriptedKey{frame, *code});
            i = end;
        }
    }
    return true;
}

} // namespace

bool parseKeyScript(const std::string& text, std::vector<ScriptedKey>& keys, std::string& error) {
    keys.clear();
    if (text.starts_with('@')) {
        const std::string file = text.substr(1);
        std::optional<std::string> script;
        std::string reason;
        if (file.empty() ||
            !files::readSmallFile(file, KEY_SCRIPT_LIMIT_BYTES, "a key script", script, reason)) {
            error = "cannot read the key script " + oneLine(file.empty() ? "\"\"" : file) + ": " +
                    (file.empty() ? "--keys @FILE needs a file name" : reason);
            return false;
        }
        return parseItems(*script, file, keys, error);
    }
    if (text.empty()) {
        error = "--keys needs at least one FRAME:KEY item";
        return false;
    }
    if (text.back() == ',') {
        error = "bad key event \"\" in --keys: trailing comma";
        return false;
    }
    return parseItems(text, "", keys, error);
}

std::string keyScriptItem(const ScriptedKey& key) {
    return std::to_string(key.frame) + ":" + scanCodeText(key.code);
}

} // namespace host::app
