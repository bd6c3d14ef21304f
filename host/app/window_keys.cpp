// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/window_keys.h"

#include "host/app/command_line.h"

namespace host::app {

namespace {

// Holds the keys and their meanings in one table, from which the help text is built row by row in
// the order given here.
const struct {
    const char* keys;
    const char* what;
} KEYS[] = {
    {"Esc", "end the show"},
    {"any other key", "cut the current scene short"},
    {"Alt+Enter", "full screen on and off"},
    {"Pause, Ctrl+P", "pause the show, music and all, and resume it"},
    {"Ctrl+F5", "a screenshot: the frame and the window's picture as PNGs in the pictures "
                "folder"},
    {"Ctrl+F6", "the CRT look on and off"},
    {"F1", "list these keys on standard error"},
};

} // namespace

// Each key is indented by two spaces before cli::helpLine joins it to its description. A row added
// to KEYS shows up without a change here.
std::string windowKeysText() {
    std::string text = "Keys in the window:\n";
    for (const auto& key : KEYS) {
        text += cli::helpLine(std::string("  ") + key.keys, key.what);
    }
    return text;
}

} // namespace host::app
