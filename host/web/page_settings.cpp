// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/web/page_settings.h"

#include <set>

namespace host::web {

namespace {

// Serves the check for names given twice; apply() compares the names itself. A new setting has to
// be added in both places, or its repeats pass unnoticed.
const std::set<std::string> KNOWN = {"sound", "mode", "keys", "crt", "webmidi"};

// The digit's value, or -1 for any other character, which decoded() uses to recognise a stray "%".
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// "%3A" and "+" as a form sends them; a stray "%" stays as it is.
std::string decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            // Both digits must be there: "%3A" gives 3 * 16 + 10 = 58, a colon, while "%4" at the
            // end or "%zz" is copied as it stands.
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
                   hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Accepts these spellings in lower case alone. On any other value out keeps what it had and error
// gets the reason.
bool flag(const std::string& name, const std::string& value, bool& out, std::string& error) {
    if (value == "1" || value == "on" || value == "true") {
        out = true;
    } else if (value == "0" || value == "off" || value == "false") {
        out = false;
    } else {
        error = name + " wants 1 or 0, not \"" + value + "\"";
        return false;
    }
    return true;
}

// Sets the one field that name stands for. False means a bad value, with the reason in error.
bool apply(const std::string& name, const std::string& value, PageSettings& settings,
           std::string& error) {
    if (name == "sound") {
        if (value == "fm") {
            settings.sound = app::Sound::Fm;
        } else if (value == "midi") {
            settings.sound = app::Sound::Midi;
        } else if (value == "both") {
            settings.sound = app::Sound::Both;
        } else {
            error = "sound wants fm, midi or both, not \"" + value + "\"";
            return false;
        }
        return true;
    }
    if (name == "mode") {
        if (value == "fast") {
            settings.fast = true;
        } else if (value == "live") {
            settings.fast = false;
        } else {
            error = "mode wants live or fast, not \"" + value + "\"";
            return false;
        }
        return true;
    }
    if (name == "keys") {
        // The script itself: a page has no files of the user's to name.
        if (value.starts_with('@')) {
            error = "keys wants the script in the address, not a file (" + value + ")";
            return false;
        }
        // The parser's own reason is kept, with the setting's name put in front.
        if (!app::parseKeyScript(value, settings.keys, error)) {
            error = "keys: " + error;
            return false;
        }
        return true;
    }
    if (name == "crt") {
        return flag(name, value, settings.crt, error);
    }
    if (name == "webmidi") {
        return flag(name, value, settings.webMidi, error);
    }
    // A name not handled above is no error, whatever its value.
    return true;
}

} // namespace

bool parsePageSettings(std::string_view query, PageSettings& settings, std::string& error) {
    // Starts from the defaults, so nothing of an earlier parse remains. After a failure the items
    // before the bad one are already applied, so settings is meaningful only when the result is
    // true.
    settings = PageSettings{};
    if (!query.empty() && query.front() == '?') {
        query.remove_prefix(1);
    }
    std::set<std::string> seen;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        // Doubled, leading or trailing "&" leave empty items, which are skipped.
        if (item.empty()) {
            continue;
        }
        // Split first and decoded after, so an encoded "&" or "=" stays part of its value. The
        // first "=" divides the item; later ones belong to the value.
        const std::size_t equals = item.find('=');
        const std::string name = decoded(item.substr(0, equals));
        // Without "=" the value is empty. The test is needed because npos + 1 wraps to 0, which
        // would make the whole item its own value.
        const std::string value =
            equals == std::string_view::npos ? std::string{} : decoded(item.substr(equals + 1));
        // Compared after decoding, so a name spelled with percent codes counts as the same one.
        // The same value twice is refused too: "crt=1&crt=1" fails. Unknown names may repeat.
        if (KNOWN.count(name) != 0 && !seen.insert(name).second) {
            error = name + " is given twice";
            return false;
        }
        if (!apply(name, value, settings, error)) {
            return false;
        }
    }
    return true;
}

} // namespace host::web
