// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/pictures_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

using namespace host;

namespace {

// Checks which folder picturesFolder picks, given a lookup of environment variables and the text
// of a user-dirs file, so neither the real environment nor a real file is read. The lookup holds
// its own copy of the map and answers nullopt for a name that is not set.
live::EnvLookup environment(std::map<std::string, std::string> vars) {
    return [vars](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

} // namespace

// An absolute path in the variable wins, then a quoted absolute or $HOME path in the text, then
// Pictures under HOME. A bare "$HOME/" counts as no choice. Without HOME, "/data/pics" still
// works, but "$HOME/Bilder" gives an empty path.
TEST(PicturesFolder, TheXdgWayWithItsFallbacks) {
    const struct {
        std::map<std::string, std::string> env;
        std::string userDirs;
        std::string folder;
    } cases[] = {
        {{{"HOME", "/home/ann"}}, "", "/home/ann/Pictures"},
        {{{"HOME", "/home/ann"}, {"XDG_PICTURES_DIR", "/srv/shots"}}, "", "/srv/shots"},
        // Only an absolute path counts, from the variable as from the file.
        {{{"HOME", "/home/ann"}, {"XDG_PICTURES_DIR", "shots"}}, "", "/home/ann/Pictures"},
        {{{"HOME", "/home/ann"}},
         "# a comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "/home/ann/Bilder"},
        {{{"HOME", "/home/ann"}},
         "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/data/pics\"",
         "/data/pics"},
        {{{"HOME", "/home/ann"}}, "XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/ann/Pictures"},
        {{{"HOME", "/home/ann"}}, "XDG_PICTURES_DIR=\"Pictures\"\n", "/home/ann/Pictures"},
        {{{"HOME", "/home/ann"}}, "XDG_PICTURES_DIR=$HOME/Unquoted\n", "/home/ann/Pictures"},
        {{{"HOME", "/home/ann"}, {"XDG_PICTURES_DIR", "/srv/shots"}},
         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "/srv/shots"},
        {{}, "XDG_PICTURES_DIR=\"/data/pics\"\n", "/data/pics"},
        {{}, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", ""},
        {{}, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(live::picturesFolder(environment(c.env), c.userDirs).string(), c.folder)
            << c.userDirs;
    }
}
