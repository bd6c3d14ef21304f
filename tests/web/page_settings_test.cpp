// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/web/page_settings.h"

#include <gtest/gtest.h>

using host::app::Sound;
using host::web::PageSettings;
using host::web::parsePageSettings;

TEST(PageSettings, TheAddressAsksWhatTheCommandLineWould) {
    struct Case {
        const char* query;
        PageSettings expected;
    };
    // The fields stand for sound, crt, mode=fast, webmidi and the key script, in that order; what
    // the query leaves out keeps its default, FM and the rest off. In a script the frame is
    // decimal and the key hexadecimal, so 120:39 is key 0x39 at frame 120.
    const std::vector<Case> cases = {
        {"", {}},
        {"?", {}},
        {"?sound=midi", {Sound::Midi, false, false, false, {}}},
        {"sound=both&crt=1", {Sound::Both, true, false, false, {}}},
        {"?mode=fast&keys=120:39,121:B9",
         {Sound::Fm, false, true, false, {{120, 0x39}, {121, 0xB9}}}},
        // Percent-encoded, as a form or a link may send it.
        {"?keys=400%3A01", {Sound::Fm, false, false, false, {{400, 0x01}}}},
        {"?webmidi=1&mode=live&crt=0", {Sound::Fm, false, false, true, {}}},
        // Names of other sites' links are left alone.
        {"?utm_source=mail&sound=fm&&x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // Built anew for each query, so a setting from one case cannot leak into the next.
        PageSettings settings;
        std::string error;
        ASSERT_TRUE(parsePageSettings(c.query, settings, error)) << error;
        EXPECT_EQ(settings, c.expected);
    }
}

// An unknown name is ignored, but a known one with a bad value fails the whole parse.
TEST(PageSettings, ABadValueOrATwiceGivenNameIsOneLine) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"?sound=loud", "sound wants fm, midi or both, not \"loud\""},
        {"?mode=slow", "mode wants live or fast, not \"slow\""},
        {"?crt=yes", "crt wants 1 or 0, not \"yes\""},
        {"?keys=", "keys: --keys needs at least one FRAME:KEY item"},
        {"?keys=@keys.txt", "keys wants the script in the address, not a file (@keys.txt)"},
        {"?keys=12:1FF", "keys: bad key event \"12:1FF\""},
        {"?sound=fm&sound=midi", "sound is given twice"},
    };
    for (const auto& [query, reason] : cases) {
        SCOPED_TRACE(query);
        PageSettings settings;
        std::string error;
        EXPECT_FALSE(parsePageSettings(query, settings, error));
        // rfind from position 0 can only match at the start, so the reason must begin the message
        // and more text may follow it.
        EXPECT_EQ(error.rfind(reason, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}
