// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/pictures_folder.h"

#include "host/files/input_file.h"

#include <cstdlib>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace host::live {

namespace {

// A value of user-dirs.dirs: "$HOME/..." or an absolute path, in quotes.
std::optional<std::filesystem::path> userDirsValue(const std::string& line,
                                                   const std::filesystem::path& home) {
    const std::string key = "XDG_PICTURES_DIR=";
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, key.size(), key) != 0) {
        return std::nullopt;
    }
    std::string value = line.substr(at + key.size());
    while (!value.empty() &&
           (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) {
        value.pop_back();
    }
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
        return std::nullopt;
    }
    value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
        if (home.empty()) {
            return std::nullopt;
        }
        const std::string rest = value.substr(5);
        // "$HOME/" alone means the folder is switched off: the home folder
        // is no place to fill with pictures.
        if (rest.find_first_not_of('/') == std::string::npos) {
            return std::nullopt;
        }
        return home / rest.substr(1);
    }
    if (value.empty() || value.front() != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

} // namespace

std::filesystem::path picturesFolder(const EnvLookup& env, const std::string& userDirs) {
    const std::optional<std::string> direct = env("XDG_PICTURES_DIR");
    if (direct && !direct->empty() && direct->front() == '/') {
        return *direct;
    }
    const std::optional<std::string> homeText = env("HOME");
    const std::filesystem::path home =
        homeText && !homeText->empty() ? std::filesystem::path(*homeText) : std::filesystem::path();
    std::istringstream lines(userDirs);
    std::optional<std::filesystem::path> found;
    for (std::string line; std::getline(lines, line);) {
        if (auto value = userDirsValue(line, home)) {
            found = value; // the last one counts, as a shell would read it
        }
    }
    if (found) {
        return *found;
    }
    if (home.empty()) {
        return {};
    }
    return home / "Pictures";
}

std::filesystem::path picturesFolder(std::string& error) {
    auto env = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value) {
            return std::string(value);
        }
        if (std::string(name) == "HOME") {
            if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) {
                return std::string(user->pw_dir);
            }
        }
        return std::nullopt;
    };
    std::filesystem::path config;
    if (auto c = env("XDG_CONFIG_HOME"); c && !c->empty() && c->front() == '/') {
        config = *c;
    } else if (auto home = env("HOME")) {
        config = std::filesystem::path(*home) / ".config";
    }
    std::string userDirs;
    std::error_code missing;
    const std::filesystem::path file = config / "user-dirs.dirs";
    // Missing, it is simply not there to say; there but unreadable, it is
    // told (a FIFO is never waited on, /dev/zero never read for ever).
    if (!config.empty() && std::filesystem::exists(file, missing) &&
        !files::readSmallFile(file, USER_DIRS_LIMIT, userDirs, error)) {
        return {};
    }
    return picturesFolder(env, userDirs);
}

} // namespace host::live
