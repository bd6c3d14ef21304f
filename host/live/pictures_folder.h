// SPDX-License-Identifier: GPL-2.0-or-later
// The user's pictures folder, the XDG way: $XDG_PICTURES_DIR, else the
// XDG_PICTURES_DIR line of user-dirs.dirs in $XDG_CONFIG_HOME (default
// ~/.config), else ~/Pictures.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace host::live {

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The folder from these variables and this user-dirs.dirs text (empty when
// there is none); an empty path when not even a home folder is known.
std::filesystem::path picturesFolder(const EnvLookup& env, const std::string& userDirs);

// user-dirs.dirs holds a few lines; anything larger is not one.
constexpr std::size_t USER_DIRS_LIMIT = 64 * 1024;

// The same from the process's environment and files; an empty path and
// why when user-dirs.dirs is there but cannot be read (a FIFO, a device,
// too large), or no home folder is known (error empty then).
std::filesystem::path picturesFolder(std::string& error);

} // namespace host::live
