// SPDX-License-Identifier: GPL-2.0-or-later
// The module's entry points, called by the page's script (show_page.js):
// the title, a run of the show as the page's address asks, and the page's
// keys and picture area while it runs.
#include "host/fm_chip.h"
#include "host/live/video/picture.h"
#include "host/midi_messages.h"
#include "host/midi_synth.h"
#include "host/midi_tee.h"
#include "host/note_offs_on_reset.h"
#include "host/show_machine.h"
#include "host/web/fast_run.h"
#include "host/web/live_ticks.h"
#include "host/web/page_bridge.h"
#include "host/web/page_picture.h"
#include "host/web/page_settings.h"
#include "host/web/sound_pump.h"
#include "show/show.h"

#include <emscripten/emscripten.h>

#include <memory>
#include <optional>
#include <string>

using namespace host::web;

namespace {

// Where the module's file system holds the font (built in) and the
// SoundFont (written there by the page once fetched).
constexpr const char* DATA_DIR = "/data";
constexpr const char* SOUNDFONT = "/soundfont.sf2";
// A frame of a fast run goes to the page this often, and the browser gets
// its turn: the page keeps answering.
constexpr double BREATH_MS = 50;
constexpr int EXIT_BAD_ADDRESS = 64;

PagePicture picture;
LiveTicks* live = nullptr;

std::string resultJson(int exitCode, uint32_t frames, const FastResult* fast,
                       const std::string* keys = nullptr) {
    std::string json =
        "{\"exitCode\":" + std::to_string(exitCode) + ",\"frames\":" + std::to_string(frames);
    if (keys != nullptr) {
        json += ",\"keys\":\"" + *keys + "\"";
    }
    if (fast != nullptr) {
        json += ",\"digests\":{\"frames\":\"" + fast->frames_sha256 + "\",\"palettes\":\"" +
                fast->palettes_sha256 + "\",\"audio\":\"" + fast->audio_sha256 + "\"";
        if (!fast->midi_sha256.empty()) {
            json += ",\"midi\":\"" + fast->midi_sha256 + "\"";
        }
        json += "}";
    }
    return json + "}";
}

// MIDI for a Web MIDI output: whole messages, each with the sample its tick
// sounds at.
class WebMidiOut : public platform::MidiSink {
  public:
    explicit WebMidiOut(const SoundPump& pump)
        : pump_(pump), messages_([this](const uint8_t* bytes, std::size_t count) {
              page_midi(bytes, static_cast<uint32_t>(count),
                        static_cast<double>(pump_.latestTickSample()));
          }) {}
    void midiByte(uint8_t byte) override { messages_.byte(byte); }

  private:
    const SoundPump& pump_;
    MidiMessages messages_;
};

int runLive(const PageSettings& settings, MidiSynth* synth) {
    Options options;
    options.dataDir = DATA_DIR;
    ShowMachine pc(options, true);
    platform::Machine& machine = pc.machine();
    std::optional<FmChip> fm;
    if (soundHasFm(settings.sound)) {
        fm.emplace();
        machine.opl().setSink(&*fm);
    }
    SoundPump pump(machine, fm ? &*fm : nullptr, synth,
                   [](const int16_t* samples, uint32_t frames, uint64_t first) {
                       page_post_audio(samples, frames, static_cast<double>(first));
                   });
    std::optional<WebMidiOut> webMidi;
    if (settings.webMidi) {
        webMidi.emplace(pump);
    }
    // The notes a System Reset would leave hanging are ended first.
    MidiTee tee(webMidi ? &*webMidi : nullptr, synth);
    NoteOffsOnReset mend(tee);
    machine.mpu().setSink(&mend);

    picture.setCrt(settings.crt);
    LiveTicks ticks(machine, pump, picture, settings.keys);
    live = &ticks;
    resetShow();
    const int code = showMain();
    live = nullptr;
    machine.opl().setSink(nullptr);
    machine.mpu().setSink(nullptr);
    page_result(resultJson(code, ticks.frames(), nullptr, &ticks.keyScript()).c_str());
    return code;
}

int runFastOnPage(const PageSettings& settings, MidiSynth* synth) {
    double lastBreath = emscripten_get_now();
    const FastResult result =
        runFast(settings, DATA_DIR, synth, showMain, [&](uint32_t frame, platform::Machine& m) {
            const double now = emscripten_get_now();
            if (now - lastBreath < BREATH_MS) {
                return;
            }
            picture.draw(m.vga().memory(), m.vga().dac());
            page_publish_frame(picture.pixels(), picture.width(), picture.height(), 0);
            page_progress(frame, SHOW_FRAMES_WITHOUT_KEYS);
            page_breathe();
            lastBreath = emscripten_get_now();
        });
    page_result(resultJson(result.exitCode, result.frames, &result).c_str());
    return result.exitCode;
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* web_title() {
    return SHOW_TITLE;
}

// Runs the show as query (the page address's) asks; soundfontReady says
// whether the page could put the SoundFont in place. Returns the exit code.
EMSCRIPTEN_KEEPALIVE int web_run(const char* query, int soundfontReady) {
    PageSettings settings;
    std::string error;
    if (!parsePageSettings(query, settings, error)) {
        page_say(("The page's address is not understood: " + error + ".").c_str());
        page_result(resultJson(EXIT_BAD_ADDRESS, 0, nullptr).c_str());
        return EXIT_BAD_ADDRESS;
    }
    std::unique_ptr<MidiSynth> synth;
    if (soundHasMidi(settings.sound)) {
        std::string reason = "it could not be fetched";
        if (soundfontReady != 0) {
            synth = MidiSynth::open(SOUNDFONT, FmChip::SAMPLE_RATE_HZ, reason);
        }
        if (!synth) {
            page_say(
                ("The SoundFont could not be loaded (" + reason + "): the FM chip plays alone.")
                    .c_str());
            settings.sound = Sound::Fm;
        }
    }
    return settings.fast ? runFastOnPage(settings, synth.get()) : runLive(settings, synth.get());
}

// The page's keyboard while the show runs live: the page's own key it was
// (PageKey), if any.
EMSCRIPTEN_KEEPALIVE int web_key_down(const char* code, int repeat) {
    return live != nullptr ? static_cast<int>(live->keyDown(code, repeat != 0)) : 0;
}
EMSCRIPTEN_KEEPALIVE void web_key_up(const char* code) {
    if (live != nullptr) {
        live->keyUp(code);
    }
}
EMSCRIPTEN_KEEPALIVE void web_focus_lost() {
    if (live != nullptr) {
        live->focusLost();
    }
}
// Pause and resume, as the Pause key does.
EMSCRIPTEN_KEEPALIVE void web_toggle_pause() {
    if (live != nullptr) {
        live->togglePause();
    }
}
// The show is to end now, as Esc ends it.
EMSCRIPTEN_KEEPALIVE void web_stop() {
    if (live != nullptr) {
        live->stop();
    }
}
EMSCRIPTEN_KEEPALIVE uint32_t web_ticks() {
    return live != nullptr ? live->ticks() : 0;
}
// The picture's area on screen in device pixels, and the CRT look on or off.
EMSCRIPTEN_KEEPALIVE void web_set_area(int width, int height) {
    picture.setArea(width, height);
}
EMSCRIPTEN_KEEPALIVE void web_set_crt(int on) {
    picture.setCrt(on != 0);
}
// Where the picture goes in a canvas area of this size, by the live host's
// rule (4:3, centred, black borders), and the whole-number enlargement of
// the 320x200 picture that fits it: x, y, width, height, enlarged width and
// height.
EMSCRIPTEN_KEEPALIVE const int* web_layout(int width, int height) {
    static int layout[6];
    const Rect area = letterbox(width, height);
    const Size enlarged = sharpPrescale(area);
    layout[0] = area.x;
    layout[1] = area.y;
    layout[2] = area.w;
    layout[3] = area.h;
    layout[4] = enlarged.w;
    layout[5] = enlarged.h;
    return layout;
}
}
