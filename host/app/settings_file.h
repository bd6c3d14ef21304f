// SPDX-License-Identifier: GPL-2.0-or-later
// The settings file, show.conf: what the command line would set, kept. One
// "KEY = VALUE" a line, KEY an option's long name without its dashes
// ("scale = 3", "crt = true"), blank lines and lines starting with '#' left
// alone. It lives in $XDG_CONFIG_HOME/folded-realm/, else in
// ~/.config/folded-realm/, and is read without blocking, only when it is a
// regular file, and up to SETTINGS_LIMIT_BYTES.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host::app {

constexpr std::size_t SETTINGS_LIMIT_BYTES = 64 * 1024;

struct SettingLine {
    std::string key;
    std::string value;
    std::size_t line;
};

struct SettingsFile {
    std::string path;               // where it is looked for; empty: no home to look in
    bool found = false;             // there was a file
    std::vector<SettingLine> lines; // its settings, in order
};

// Where the file is looked for, from XDG_CONFIG_HOME and HOME as given.
std::string settingsPath(const char* configHome, const char* home);

// Reads the file at file.path, if there is one; false with a one-line error
// naming the file (and the line) for a file that cannot be read or a line
// that is no KEY = VALUE.
bool readSettingsFile(SettingsFile& file, std::string& error);

// "show.conf line 3" as a message names it, with the file's whole path.
std::string settingsPlace(const SettingsFile& file, std::size_t line);

} // namespace host::app
