// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/options.h"

#include "host/app/command_line.h"
#include "host/app/outside_text.h"
#include "host/app/settings_file.h"
#include "host/app/video_container.h"
#include "host/app/window_keys.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

namespace host::app {

namespace {

// Turns a settings file and argv into one Options, or into a one-line reason for refusing them,
// and prints the outcome back as configuration and help text. A table ties each option to a
// function that judges its value and stores it, and the file's settings run through the same
// functions. parseCommandLine starts from the defaults, applies the file, then the command line,
// then resets file settings this run has no use for, and last checks which options go together.
// That order matters, as the checks look at the final values. Options::origin, filled on the way,
// tells where a setting came from.
bool applyKeys(Options& options, const std::string& value, std::string& error) {
    return parseKeyScript(value, options.keys, error);
}

bool applySound(Options& options, const std::string& value, std::string& error) {
    if (value == "fm") {
        options.sound = Sound::Fm;
    } else if (value == "midi") {
        options.sound = Sound::Midi;
    } else if (value == "both") {
        options.sound = Sound::Both;
    } else {
        error = "--sound wants fm, midi or both, not \"" + value + "\"";
        return false;
    }
    return true;
}

// Naming the default 4:3 leaves the same state as leaving the option out, so "--capture DIR
// --aspect 4:3" passes the checks in parseCommandLine.
bool applyAspect(Options& options, const std::string& value, std::string& error) {
    if (value == "4:3") {
        options.aspect = Aspect::FourThree;
    } else if (value == "square") {
        options.aspect = Aspect::Square;
    } else {
        error = "--aspect wants 4:3 or square, not \"" + value + "\"";
        return false;
    }
    return true;
}

// Frames an audio callback renders: a power of two the sound card can keep
// fed without gaps and the ticks can follow (2.7 to 171 ms at 48 kHz).
bool applyAudioBuffer(Options& options, const std::string& value, std::string& error) {
    uint32_t frames = 0;
    const char* end = value.data() + value.size();
    // from_chars takes no leading blanks and, for an unsigned number, no sign. It stops at the
    // first character it can't use, so ptr short of end means trailing text, as in "512x".
    const auto [ptr, ec] = std::from_chars(value.data(), end, frames, 10);
    // A power of two has a single bit set, so clearing its lowest bit leaves nothing: 512 & 511 is
    // 0, while 768 & 767 is 512 and is refused. Zero would pass that test, but the range keeps it
    // out, which leaves 0 in audioBufferFrames free to mean the default.
    if (value.empty() || ec != std::errc() || ptr != end || frames < 128 || frames > 8192 ||
        (frames & (frames - 1)) != 0) {
        error =
            "--audio-buffer wants a power of two from 128 to 8192 frames, not \"" + value + "\"";
        return false;
    }
    options.audioBufferFrames = frames;
    return true;
}

// The loudest a part may be made: +12 dB, four times in amplitude.
constexpr double LOUDEST_PERCENT = 400;
// 12 dB is a factor of 10^(12/20), about 3.98, not quite the 4 of 400%, so each unit is held to
// its own limit.
constexpr double LOUDEST_DB = 12;

// A level as people write one: decibels ("-6dB", "+3 dB") or a percentage
// of the amplitude ("50%"), into an amplitude factor.
bool parseLevel(std::string text, double& gain) {
    // The unit is looked for at the very end of the text, so blanks behind it have to go first.
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    bool decibels = false;
    // The size tests ask for at least one character before the unit, so "dB" or "%" alone is
    // refused. So is a bare "50", which could mean either unit.
    if (text.size() > 2 && (text.ends_with("dB") || text.ends_with("db"))) {
        decibels = true;
        text.resize(text.size() - 2);
    } else if (text.size() > 1 && text.back() == '%') {
        text.pop_back();
    } else {
        return false;
    }
    // Allows blanks between number and unit: "+3 dB" has become "+3 " and now "+3".
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    // from_chars refuses a leading plus sign, so the number is read from behind it; a minus sign
    // it reads itself.
    const std::size_t from = !text.empty() && text[0] == '+' ? 1 : 0;
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data() + from, end, value);
    // from equals the size when nothing is left to read, as for " %" or "+dB". from_chars also
    // reads "nan" as a number, which is turned away before it can reach gain.
    if (from == text.size() || ec != std::errc() || ptr != end || std::isnan(value)) {
        return false;
    }
    // Decibels of amplitude: -6 gives 10^(-6/20), about 0.501. There is no lower limit, and
    // "-infdB" gives 0, which is silence.
    if (decibels) {
        gain = std::pow(10.0, value / 20);
        // gain is already written when the limit refuses the value, so it means something to the
        // caller only when the result is true.
        return value <= LOUDEST_DB;
    }
    // "50%" gives 0.5. A negative percentage would turn the waveform over rather than make it
    // quieter, so it is refused, unlike negative decibels.
    gain = value / 100;
    return value >= 0 && value <= LOUDEST_PERCENT;
}

// Builds the apply function for one part's level, so both volume options share the parsing and the
// message. The result keeps the pointer in name, not a copy of the text, so name must outlive the
// option table; string literals do.
cli::Apply<Options> volume(double Options::*gain, bool Options::*given, const char* name) {
    return [=](Options& options, const std::string& value, std::string& error) {
        if (!parseLevel(value, options.*gain)) {
            error = std::string(name) +
                    " wants a level in dB or percent, as -6dB or 50%, at most +12dB or 400%, "
                    "not \"" +
                    value + "\"";
            return false;
        }
        // The level alone can't show that the option was used, since "0dB" gives the default 1.0.
        // parseCommandLine's checks go by this flag instead.
        options.*given = true;
        return true;
    };
}

// A file of a container that holds the video, found wrong before any work.
bool applyVideo(Options& options, const std::string& value, std::string& error) {
    // An empty name has to be refused because an empty videoFile stands for "no video" in the
    // later checks.
    if (value.empty()) {
        error = "--video needs a file name";
        return false;
    }
    if (videoMuxer(value) == nullptr) {
        error =
            std::string("--video writes ") + videoExtensions() + " files, not \"" + value + "\"";
        return false;
    }
    options.videoFile = value;
    return true;
}

// Every option of show, in the order --help lists them.
const cli::Option<Options> OPTIONS[] = {
    {"--capture", nullptr, "DIR", "render the whole show to files in DIR, in virtual time",
     cli::text(&Options::captureDir, "--capture")},
    {"--keys", nullptr, "F:KEY,...|@FILE",
     "scripted key events for --capture: a frame and a hex scan code or a key's name (120:39, "
     "120:space, 121:space-up), or those of FILE",
     applyKeys},
    {"--no-audio", nullptr, nullptr, "leave out audio.wav and the FM emulator",
     cli::flag(&Options::noAudio)},
    {"--video", nullptr, "FILE", "a video with sound too: .mp4, .mkv, ... (needs ffmpeg)",
     applyVideo},
    {"--video-scale", nullptr, "N", "video size 320N x 240N, 1 to 8 (default 5: 1600x1200)",
     cli::number(&Options::videoScale, "--video-scale", 1u, 8u)},
    {"--video-crf", nullptr, "N", "video quality, 0 to 51, lower is better (default 18)",
     cli::number(&Options::videoCrf, "--video-crf", 0, 51)},
    {"--png", nullptr, nullptr, "also write every frame as a PNG", cli::flag(&Options::png)},
    {"--data", nullptr, "DIR", "the folder that holds 8x8.fnt (the show's current folder)",
     cli::text(&Options::dataDir, "--data")},
    {"--dos-memory", nullptr, "KIB", "conventional memory DOS offers for blocks (default 640)",
     cli::number(&Options::dosMemoryKiB, "--dos-memory", 1u, 1024u)},
    {"--sound", nullptr, "fm|midi|both",
     "what is heard: the FM chip (default), the MIDI part on the built-in synthesizer, or both",
     applySound},
    {"--soundfont", nullptr, "FILE", "the SoundFont of --sound midi|both (default: FluidR3_GM)",
     cli::text(&Options::soundfont, "--soundfont")},
    {"--volume-fm", nullptr, "LEVEL", "the FM chip's level in dB or % (-6dB, 50%; default 0dB)",
     volume(&Options::volumeFm, &Options::volumeFmGiven, "--volume-fm")},
    {"--volume-midi", nullptr, "LEVEL", "the built-in synthesizer's level, as --volume-fm",
     volume(&Options::volumeMidi, &Options::volumeMidiGiven, "--volume-midi")},
    {"--no-midi-device", nullptr, nullptr, "the PC has no MIDI interface",
     cli::flag(&Options::noMidiDevice)},
    {"--midi-port", nullptr, "NAME", "send MIDI to this existing port instead of a virtual one",
     cli::text(&Options::midiPort, "--midi-port", true)},
    {"--record-keys", nullptr, "FILE",
     "write the live run's keys to FILE as a key script, for --capture DIR --keys @FILE",
     cli::text(&Options::recordKeys, "--record-keys")},
    {"--fullscreen", nullptr, nullptr, "start in full screen (Alt+Enter toggles)",
     cli::flag(&Options::fullscreen)},
    {"--scale", nullptr, "N", "window size as a whole multiple of 320x240 (1 to 16)",
     cli::number(&Options::scale, "--scale", 1, 16)},
    {"--crt", nullptr, nullptr,
     "the look of a VGA monitor, scanlines and all (Ctrl+F6 toggles; with --capture: the "
     "--video's look)",
     cli::flag(&Options::crt)},
    {"--aspect", nullptr, "4:3|square",
     "the picture stretched to a VGA monitor's 4:3 (default) or square pixels, 320x200 in "
     "whole multiples",
     applyAspect},
    {"--loop", nullptr, nullptr, "start the show again when it ends, until Esc or a signal",
     cli::flag(&Options::loop)},
    {"--audio-device", nullptr, "NAME", "play through this sound device (see --list-audio-devices)",
     cli::text(&Options::audioDevice, "--audio-device")},
    {"--audio-buffer", nullptr, "FRAMES",
     "frames an audio callback renders, a power of two from 128 to 8192 (default 512)",
     applyAudioBuffer},
    {"--sample-rate", nullptr, "HZ", "the sound card's rate, 22050 to 96000 (default 48000)",
     cli::number(&Options::sampleRateHz, "--sample-rate", 22050u, 96000u)},
    {"--list-audio-devices", nullptr, nullptr, "print the sound devices and exit",
     cli::flag(&Options::listAudioDevices)},
    {"--list-midi-ports", nullptr, nullptr, "print the MIDI ports --midi-port can name and exit",
     cli::flag(&Options::listMidiPorts)},
    {"--print-config", nullptr, nullptr,
     "print the settings in force, and whether each came from the settings file, the command "
     "line or the defaults, and exit",
     cli::flag(&Options::printConfig)},
    {"--keys-help", nullptr, nullptr, "print the window's keys and exit",
     cli::flag(&Options::keysHelp)},
    {"--help", "-h", nullptr, "print this help and exit", cli::flag(&Options::help)},
    {"--version", nullptr, nullptr, "print the versions of show and its libraries and exit",
     cli::flag(&Options::version)},
};

// The options the settings file may hold, each with its value as
// --print-config shows it; liveOnly: unused by a capture.
struct Setting {
    // The option's name without its dashes. applySettings finds the option as "--" + key and uses
    // it without a further test, so each key here needs its entry in OPTIONS.
    const char* key;
    bool liveOnly;
    // Gives the value as text, or a remark in brackets where the default is not a value one could
    // type, such as "(fits the desktop)".
    std::function<std::string(const Options&)> shown;
    std::function<void(Options&)> reset; // back to the default
};

std::string yesNo(bool value) {
    return value ? "true" : "false";
}

// A part's level as --volume-fm takes it, in decibels.
std::string level(double gain) {
    // The logarithm of 0 is minus infinity, so silence is shown as a percentage, which parseLevel
    // reads back as 0.
    if (gain <= 0) {
        return "0%";
    }
    char text[32];
    // The sign is always written: 1.0 becomes "+0.0dB" and 0.5 becomes "-6.0dB". Both are forms
    // parseLevel accepts, though rounding to a tenth can shift the level slightly.
    std::snprintf(text, sizeof text, "%+.1fdB", 20 * std::log10(gain));
    return text;
}

// configText prints the settings in this order. Each reset must restore what a fresh Options
// holds, and for a volume that includes its Given flag: if the flag stayed set, a dropped level
// would still fail parseCommandLine's checks.
const Setting SETTINGS[] = {
    {"fullscreen", true, [](const Options& o) { return yesNo(o.fullscreen); },
     [](Options& o) { o.fullscreen = false; }},
    {"scale", true,
     [](const Options& o) {
         // 0 can't be typed, as --scale starts at 1, so it is free to mean that no size was
         // chosen.
         return o.scale == 0 ? std::string("(fits the desktop)") : std::to_string(o.scale);
     },
     [](Options& o) { o.scale = 0; }},
    {"crt", true, [](const Options& o) { return yesNo(o.crt); }, [](Options& o) { o.crt = false; }},
    {"aspect", true,
     [](const Options& o) { return std::string(o.aspect == Aspect::Square ? "square" : "4:3"); },
     [](Options& o) { o.aspect = Aspect::FourThree; }},
    {"loop", true, [](const Options& o) { return yesNo(o.loop); },
     [](Options& o) { o.loop = false; }},
    {"sound", false,
     [](const Options& o) {
         return std::string(o.sound == Sound::Fm ? "fm" : o.sound == Sound::Midi ? "midi" : "both");
     },
     [](Options& o) { o.sound = Sound::Fm; }},
    {"soundfont", false,
     [](const Options& o) {
         // A path may hold control characters, which oneLine escapes so that the setting stays on
         // one line of the output.
         return o.soundfont.empty() ? std::string("(Debian's FluidR3_GM)") : oneLine(o.soundfont);
     },
     [](Options& o) { o.soundfont.clear(); }},
    {"volume-fm", false, [](const Options& o) { return level(o.volumeFm); },
     [](Options& o) {
         o.volumeFm = 1.0;
         o.volumeFmGiven = false;
     }},
    {"volume-midi", false, [](const Options& o) { return level(o.volumeMidi); },
     [](Options& o) {
         o.volumeMidi = 1.0;
         o.volumeMidiGiven = false;
     }},
    {"midi-port", true,
     [](const Options& o) {
         return o.midiPort.empty() ? std::string("(a virtual port)") : oneLine(o.midiPort);
     },
     [](Options& o) { o.midiPort.clear(); }},
    {"audio-device", true,
     [](const Options& o) {
         return o.audioDevice.empty() ? std::string("(the system's default)")
                                      : oneLine(o.audioDevice);
     },
     [](Options& o) { o.audioDevice.clear(); }},
    {"sample-rate", true, [](const Options& o) { return std::to_string(o.sampleRateHz); },
     [](Options& o) { o.sampleRateHz = DEFAULT_SAMPLE_RATE_HZ; }},
    {"audio-buffer", true,
     [](const Options& o) {
         // 0 means no size was chosen; it is shown as the 512 frames that --help names as the
         // default.
         return o.audioBufferFrames == 0 ? std::string("512") : std::to_string(o.audioBufferFrames);
     },
     [](Options& o) { o.audioBufferFrames = 0; }},
};

// Null means the settings file may not hold this key. dropUnused uses the result without testing
// it, so the keys written out there must be in SETTINGS.
const Setting* setting(const std::string& key) {
    for (const Setting& s : SETTINGS) {
        if (key == s.key) {
            return &s;
        }
    }
    return nullptr;
}

// The file's settings applied through the options' own table, so a value is
// judged as on the command line.
bool applySettings(const SettingsFile& file, Options& options, std::string& error) {
    // The line each key was first set on, for the message about a second one.
    std::map<std::string, std::size_t> seen;
    for (const SettingLine& line : file.lines) {
        const std::string where = settingsPlace(file, line.line);
        // Looked up before the key is judged, so that the message can tell a real option that is
        // no setting, such as "capture", from a key nobody knows.
        const cli::Option<Options>* option = cli::find<Options>(OPTIONS, "--" + line.key);
        // Past this test option is not null, since each key in SETTINGS is also an option. A new
        // setting therefore needs an entry in both tables.
        if (setting(line.key) == nullptr) {
            error = where + ": " +
                    (option ? "--" + line.key + " is no setting; give it on the command line"
                            : "unknown key \"" + oneLine(line.key) + "\"");
            return false;
        }
        if (const auto before = seen.find(line.key); before != seen.end()) {
            error = where + ": " + line.key + " is set on line " + std::to_string(before->second) +
                    " already";
            return false;
        }
        seen[line.key] = line.line;
        std::string why;
        // An option without a value name is a flag. The command line gives it no value, but the
        // file has to say true or false.
        if (option->value == nullptr) {
            if (line.value == "true" || line.value == "yes" || line.value == "on") {
                // For a false value nothing is called: options holds the defaults at this point,
                // and the flags a file may set are off there.
                option->apply(options, "", why);
            } else if (line.value != "false" && line.value != "no" && line.value != "off") {
                error = where + ": " + line.key + " wants true or false, not \"" +
                        oneLine(line.value) + "\"";
                return false;
            }
        } else if (!option->apply(options, line.value, why)) {
            error = where + ": " + why;
            return false;
        }
        // Recorded for a flag set to false as well, so --print-config names the file's line even
        // where the value equals the default.
        options.origin[line.key] = where;
    }
    return true;
}

// What the file set that this run does not use goes back to its default.
void dropUnused(Options& options, const std::set<std::string>& given) {
    // True if the file set the key and the command line did not. Both parts are needed, because
    // parseCommandLine has by now entered the command line's options in origin too.
    auto fromFile = [&](const char* key) {
        return options.origin.contains(key) && !given.contains(std::string("--") + key);
    };
    auto drop = [&](const char* key, const std::string& why) {
        if (fromFile(key)) {
            setting(key)->reset(options);
            options.origin[key] += ", unused: " + why;
        }
    };
    if (!options.captureDir.empty()) {
        for (const Setting& s : SETTINGS) {
            if (s.liveOnly) {
                drop(s.key, "--capture");
            }
        }
    }
    if (options.noAudio) {
        for (const char* key : {"sound", "soundfont", "volume-fm", "volume-midi"}) {
            drop(key, "--no-audio");
        }
    }
    // With no MIDI interface the file's sound goes back to fm. This has to come before the next
    // test, which reads options.sound.
    if (options.noMidiDevice) {
        drop("sound", "--no-midi-device");
    }
    // Also catches a sound reset just above: with "sound = midi" in the file and --no-midi-device
    // given, the sound is fm by now, so the file's soundfont and volume-midi go too. Tested
    // earlier, they would stay and parseCommandLine would refuse the run.
    if (!soundHasMidi(options.sound)) {
        drop("soundfont", "--sound fm");
        drop("volume-midi", "--sound fm");
    }
    // A capture keeps the file's volume-fm even with --sound midi, in step with the check in
    // parseCommandLine, which exempts a capture too.
    if (options.captureDir.empty() && !soundHasFm(options.sound)) {
        drop("volume-fm", "--sound midi");
    }
}

} // namespace

bool parseCommandLine(int argc, const char* const* argv, Options& options, std::string& error,
                      const SettingsFile* settings) {
    // Whatever the caller passed in is discarded, so values of an earlier call can't linger, and
    // applySettings can count on flags being off.
    options = Options{};
    // The file goes first so that the command line, parsed into the same options afterwards,
    // overwrites it.
    if (settings != nullptr && !applySettings(*settings, options, error)) {
        return false;
    }
    std::vector<std::string> stray;
    std::set<std::string> given;
    if (!cli::parse<Options>(OPTIONS, argc, argv, options, stray, error, &given)) {
        return false;
    }
    // Replaces the file's line as the origin where both set an option. The names carry their
    // dashes and the keys of origin do not: "--scale" is entered as "scale".
    for (const std::string& name : given) {
        options.origin[name.substr(2)] = "the command line";
    }
    // Has to come before the checks below: a file with "loop = true" would otherwise make each
    // --capture fail, though the user typed no --loop.
    dropUnused(options, given);
    if (!stray.empty()) {
        error = "stray argument \"" + stray.front() + "\": show takes options only";
        return false;
    }
    // 0 and -1 lie outside what the two options accept (1 to 8, 0 to 51), so any other value shows
    // that the option was given.
    if (options.videoFile.empty() && (options.videoScale != 0 || options.videoCrf >= 0)) {
        error = "--video-scale and --video-crf go with --video FILE";
        return false;
    }
    const bool capture = !options.captureDir.empty();
    // Tests values, not whether the options were typed, so "--no-audio --sound fm" passes. A sound
    // or SoundFont from the file has been reset by now, so a conflict here comes from the command
    // line.
    if (options.noAudio && (options.sound != Sound::Fm || !options.soundfont.empty())) {
        error = "--sound and --soundfont choose what is heard; --no-audio leaves all sound out";
        return false;
    }
    if (!options.soundfont.empty() && !options.noAudio && !soundHasMidi(options.sound)) {
        error = "--soundfont FILE goes with --sound midi or both, which play the MIDI part "
                "through it";
        return false;
    }
    // Goes by the Given flags, so even "--volume-fm 0dB", which changes nothing, is refused next
    // to --no-audio.
    if (options.noAudio && (options.volumeFmGiven || options.volumeMidiGiven)) {
        error = "--volume-fm and --volume-midi set what is heard; --no-audio leaves all sound out";
        return false;
    }
    if (options.volumeMidiGiven && !soundHasMidi(options.sound)) {
        error = "--volume-midi sets the built-in synthesizer's level; it plays with --sound midi "
                "or both";
        return false;
    }
    // A capture is exempt: there --volume-fm is accepted with --sound midi as well.
    if (options.volumeFmGiven && !capture && !soundHasFm(options.sound)) {
        error = "--volume-fm sets the FM chip's level; --sound midi leaves it unheard";
        return false;
    }
    // The file's sound is back to fm by now if --no-midi-device was given, so this refuses a
    // --sound from the command line.
    if (options.noMidiDevice && soundHasMidi(options.sound)) {
        error =
            "--sound midi or both plays the MIDI interface's part; --no-midi-device leaves it out";
        return false;
    }
    if (!capture && (!options.keys.empty() || options.png || !options.videoFile.empty())) {
        error = "--keys, --png and --video go with --capture DIR";
        return false;
    }
    // The file's crt was dropped for a capture, so this concerns a --crt that was typed.
    if (capture && options.crt && options.videoFile.empty()) {
        error = "--crt with --capture is the look of --video FILE, which is missing";
        return false;
    }
    if (options.loop && !options.recordKeys.empty()) {
        error = "--record-keys records one run, and --loop makes many";
        return false;
    }
    if (capture && !options.recordKeys.empty()) {
        error = "--record-keys records a live run; --capture plays keys with --keys @FILE";
        return false;
    }
    // Each part compares with the default in Options, so an option typed with its default value
    // passes. The 48000 must stay equal to DEFAULT_SAMPLE_RATE_HZ, or a capture would be refused
    // with the rate untouched.
    if (capture &&
        (options.fullscreen || options.scale != 0 || !options.midiPort.empty() ||
         options.aspect != Aspect::FourThree || options.loop || !options.audioDevice.empty() ||
         options.audioBufferFrames != 0 || options.sampleRateHz != 48000)) {
        error = "--fullscreen, --scale, --aspect, --loop, --midi-port, --audio-device, "
                "--audio-buffer and --sample-rate are for the live show, not --capture";
        return false;
    }
    return true;
}

std::string configText(const Options& options, const SettingsFile& settings) {
    std::string text =
        "# settings file: " +
        (settings.path.empty() ? std::string("none (no XDG_CONFIG_HOME or HOME)")
                               : oneLine(settings.path) + (settings.found ? "" : " (not there)")) +
        "\n";
    for (const Setting& s : SETTINGS) {
        std::string line = std::string(s.key) + " = " + s.shown(options);
        // Pads to column 36 so the origins line up, but keeps at least two blanks: "scale = 2" has
        // 9 characters and gets 27 blanks, while a text of 50 gets 2.
        line.resize(std::max<std::size_t>(line.size() + 2, 36), ' ');
        const auto from = options.origin.find(s.key);
        // A key missing from origin was set by neither the file nor the command line.
        text += line + "# " + (from == options.origin.end() ? "default" : from->second) + "\n";
    }
    return text;
}

// The option lines and the window's keys are generated, so a new entry in OPTIONS shows up by
// itself. The exit statuses are plain text and must be kept in step by hand.
std::string usageText() {
    return "Usage: show [OPTION]...\n"
           "Plays the show in a window with its music, or renders it to files.\n"
           "Options take their value as --opt VALUE or --opt=VALUE.\n"
           "\n" +
           cli::optionLines<Options>(OPTIONS) + "\n" + windowKeysText() +
           "\n"
           "The font 8x8.fnt is read from --data DIR, else the current folder when it\n"
           "holds one, else the installed data folder, else a build tree's data/.\n"
           "\n"
           "Exit status: 0 show done or Esc, 1 not enough memory, 2 font missing or damaged,\n"
           "64 bad command line or settings file, 69 no display (or no device to list),\n"
           "73 output failed (capture, video, key record, help),\n"
           "75 capture folder in use by another capture,\n"
           "129/130/131/143 stopped by SIGHUP/SIGINT/SIGQUIT/SIGTERM.\n";
}

} // namespace host::app
