// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/settings_file.h"

#include "host/app/outside_text.h"
#include "host/files/input_file.h"

#include <optional>

namespace host::app {

namespace {

// Finds the settings file's path and reads its KEY = VALUE lines into a SettingsFile, each with
// its line number for later messages. It checks the form alone; keys and values are judged by
// whoever applies them. The caller sets file.path before readSettingsFile, where an empty path or
// an absent file counts as success with found false.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool isText(const std::string& line) {
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        // Carriage returns pass, so files with CR LF line ends work; bytes from 80h up pass too,
        // which lets UTF-8 through.
        if ((byte < 0x20 && c != '\t' && c != '\r') || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string settingsPath(const char* configHome, const char* home) {
    // Only an absolute XDG_CONFIG_HOME counts; a relative one is ignored.
    if (configHome != nullptr && configHome[0] == '/') {
        return std::string(configHome) + "/folded-realm/show.conf";
    }
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.config/folded-realm/show.conf";
    }
    return {};
}

std::string settingsPlace(const SettingsFile& file, std::size_t line) {
    return oneLine(file.path) + " line " + std::to_string(line);
}

bool readSettingsFile(SettingsFile& file, std::string& error) {
    file.found = false;
    file.lines.clear();
    if (file.path.empty()) {
        return true;
    }
    std::optional<std::string> text;
    std::string reason;
    if (!files::readWholeFile(file.path, SETTINGS_LIMIT_BYTES, text, reason,
                              files::Missing::IsNoFile)) {
        error = "cannot read the settings file " + oneLine(file.path) + ": " + reason;
        return false;
    }
    if (!text) {
        return true;
    }
    file.found = true;
    std::size_t number = 0;
    std::size_t from = 0;
    while (from < text->size()) {
        std::size_t end = text->find('\n', from);
        end = end == std::string::npos ? text->size() : end;
        const std::string line = text->substr(from, end - from);
        from = end + 1;
        ++number;
        const std::string content = trimmed(line);
        // A '#' counts as a comment at the start of a line; behind a value it is part of the
        // value.
        if (content.empty() || content.front() == '#') {
            continue;
        }
        const std::size_t equals = content.find('=');
        // The first '=' divides the line, so a value may hold more of them.
        if (!isText(line) || equals == std::string::npos) {
            error = settingsPlace(file, number) + ": expected KEY = VALUE, not \"" +
                    oneLine(content.substr(0, 60)) + "\"";
            return false;
        }
        file.lines.push_back(SettingLine{trimmed(content.substr(0, equals)),
                                         trimmed(content.substr(equals + 1)), number});
    }
    return true;
}

} // namespace host::app
