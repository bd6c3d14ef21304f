// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/outside_text.h"

#include <cstdio>

namespace host::app {

// Escapes control characters so that outside text stays on one line, and writes such lines to
// standard error.
std::string oneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            // Holds "\x1B", four characters, and the closing zero.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

void tell(std::string_view line) {
    const std::string text = oneLine(line) + "\n";
    std::fputs(text.c_str(), stderr);
}

} // namespace host::app
