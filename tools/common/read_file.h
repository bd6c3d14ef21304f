// SPDX-License-Identifier: GPL-2.0-or-later
// A whole file read into a string, for the tools that read their sources.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// False when the file cannot be opened.
inline bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}
