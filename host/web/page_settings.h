// SPDX-License-Identifier: GPL-2.0-or-later
// What the page's address asks for, as the command line's options do for
// the native program: sound=fm|midi|both, crt=1, keys=F:CODE,... (the
// --keys script), mode=fast (virtual time, as --capture runs) and
// webmidi=1 (the MIDI stream also to a Web MIDI output).
#pragma once

#include "host/app/options.h"

#include <string>
#include <string_view>
#include <vector>

namespace host::web {

struct PageSettings {
    app::Sound sound = app::Sound::Fm;
    bool crt = false;
    bool fast = false;
    bool webMidi = false;
    std::vector<app::ScriptedKey> keys;
    bool operator==(const PageSettings&) const = default;
};

// Parses a query string ("sound=both&crt=1", with or without the leading
// "?"), values percent-decoded. Names it does not know are left alone, as
// pages are linked with parameters of other sites; a known one with a bad
// value, or given twice, gives false and a one-line reason.
bool parsePageSettings(std::string_view query, PageSettings& settings, std::string& error);

} // namespace host::web
