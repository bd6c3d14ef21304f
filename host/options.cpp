/*
 * Turns the command line into an Options, checking each value as it is read and, after the last
 * argument, whether the options go together. parseCommandLine walks the arguments from left to
 * right and hands numbers to parseNumber and key scripts to parseKeyScript. The first problem ends
 * the parse with false and one message in error, and the options may then be partly filled, so
 * they are of use only after true. usageText is the help text that goes with it.
 */
#include "host/options.h"

#include "host/capture/video_container.h"

#include <charconv>
#include <sstream>

namespace {

// The whole text has to be the number: from_chars takes no leading space, sign or 0x for an
// unsigned value, reports overflow through ec, and stops at the x of "12x", so ptr falls short of
// end. On false, value may have been changed.
bool parseNumber(const std::string& text, int base, uint32_t& value) {
    if (text.empty()) {
        return false;
    }
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    return ec == std::errc() && ptr == end;
}

} // namespace

// Empties keys before anything else, so after a failure it holds just the items before the bad
// one. Items stay in the order written; frames are neither sorted nor checked for repeats.
bool parseKeyScript(const std::string& text, std::vector<ScriptedKey>& keys, std::string& error) {
    std::stringstream items(text);
    std::string item;
    keys.clear();
    // getline yields no item at all from an empty text, so the loop alone would let it pass.
    if (text.empty()) {
        error = "--keys needs at least one FRAME:CODE item";
        return false;
    }
    while (std::getline(items, item, ',')) {
        const auto colon = item.find(':');
        uint32_t frame = 0;
        uint32_t code = 0;
        // The colon is checked first because npos + 1 wraps to 0. For 120:39 the frame is 120 and
        // the code 0x39, which is 57; the limit of 0xFF keeps the cast to a byte below from
        // cutting anything off.
        if (colon == std::string::npos || !parseNumber(item.substr(0, colon), 10, frame) ||
            !parseNumber(item.substr(colon + 1), 16, code) || code > 0xFF) {
            error = "bad key event \"" + item +
                    "\" in --keys: expected FRAME:CODE, a decimal frame and a hex scan code "
                    "(for example 120:39)";
            return false;
        }
        keys.push_back(ScriptedKey{frame, static_cast<uint8_t>(code)});
    }
    // getline gives no empty item after a final comma, so "120:39," gets through the loop. An
    // empty item elsewhere has no colon and fails there.
    if (!text.empty() && text.back() == ',') {
        error = "bad key event \"\" in --keys: trailing comma";
        return false;
    }
    return true;
}

bool parseCommandLine(int argc, const char* const* argv, Options& options, std::string& error) {
    options = Options{};
    bool sawKeys = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the value, whatever it looks like, and moves i past it so
        // that the loop does not read it as an option.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        std::string text;
        // Only noted here: parsing goes on, so a bad argument later still fails.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--capture") {
            if (!value(options.captureDir)) {
                return false;
            }
            if (options.captureDir.empty()) {
                error = "--capture needs a folder";
                return false;
            }
        } else if (arg == "--keys") {
            if (!value(text) || !parseKeyScript(text, options.keys, error)) {
                return false;
            }
            sawKeys = true;
        } else if (arg == "--no-audio") {
            options.noAudio = true;
        } else if (arg == "--video") {
            if (!value(options.videoFile)) {
                return false;
            }
            if (options.videoFile.empty()) {
                error = "--video needs a file name";
                return false;
            }
            // A name that no muxer fits is refused now, before any of the show has been rendered.
            if (videoMuxer(options.videoFile) == nullptr) {
                error = std::string("--video writes ") + videoExtensions() + " files, not \"" +
                        options.videoFile + "\"";
                return false;
            }
        } else if (arg == "--png") {
            options.png = true;
        } else if (arg == "--dos-memory") {
            uint32_t kib = 0;
            if (!value(text)) {
                return false;
            }
            if (!parseNumber(text, 10, kib) || kib < 1 || kib > 1024) {
                error = "--dos-memory wants KiB from 1 to 1024, not \"" + text + "\"";
                return false;
            }
            options.dosMemoryKiB = kib;
        } else if (arg == "--no-midi-device") {
            options.noMidiDevice = true;
        } else if (arg == "--midi-port") {
            if (!value(options.midiPort)) {
                return false;
            }
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--scale") {
            uint32_t scale = 0;
            if (!value(text)) {
                return false;
            }
            // parseNumber already turns down "-1" and "1.5", so only the range is left to check.
            if (!parseNumber(text, 10, scale) || scale < 1 || scale > 16) {
                error = "--scale wants a whole number from 1 to 16, not \"" + text + "\"";
                return false;
            }
            options.scale = static_cast<int>(scale);
        } else {
            error = "unknown option \"" + arg + "\"";
            return false;
        }
    }
    // Checked after the loop so that the order of the options does not matter. An empty folder was
    // refused above, so an empty captureDir means that --capture was not given.
    const bool capture = !options.captureDir.empty();
    if (!capture && (sawKeys || options.png || !options.videoFile.empty())) {
        error = "--keys, --png and --video go with --capture DIR";
        return false;
    }
    // A scale of 0 means none was given, as the parser accepts only 1 to 16.
    if (capture && (options.fullscreen || options.scale != 0 || !options.midiPort.empty())) {
        error = "--fullscreen, --scale and --midi-port are for the live show, not --capture";
        return false;
    }
    return true;
}

// Written out by hand: an option added or changed in parseCommandLine needs its line here too.
std::string usageText() {
    return "Usage: show [OPTION]...\n"
           "Plays the show in a window with its music. Run it where 8x8.fnt is.\n"
           "\n"
           "  --capture DIR        render the whole show to files in DIR, in virtual time\n"
           "  --keys F:CODE,...    scripted key events for --capture (frame, hex scan code)\n"
           "  --no-audio           leave out audio.wav and the FM emulator\n"
           "  --video FILE         also encode a video with sound (needs ffmpeg)\n"
           "  --png                also write every frame as a PNG\n"
           "  --dos-memory KIB     conventional memory DOS offers for blocks (default 640)\n"
           "  --no-midi-device     the PC has no MIDI interface\n"
           "  --midi-port NAME     send MIDI to this existing port instead of a virtual one\n"
           "  --fullscreen         start in full screen (Alt+Enter toggles)\n"
           "  --scale N            window size as a whole multiple of 320x240\n"
           "  --help, --version\n"
           "\n"
           "Exit status: 0 show done or Esc, 1 not enough memory, 2 font missing or damaged,\n"
           "64 bad command line, 69 no display, 73 output failed (capture, video, help),\n"
           "129/130/131/143 stopped by SIGHUP/SIGINT/SIGQUIT/SIGTERM.\n";
}
