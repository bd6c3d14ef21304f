// SPDX-License-Identifier: GPL-2.0-or-later
// The module's entry points, called by the page's script (show_page.js):
// the title, a run of the show as the page's address asks, and the page's
// keys and picture area while it runs.
#include "host/app/stand_in_pc.h"
#include "host/picture/screen_shape.h"
#include "host/sound/midi/midi_message.h"
#include "host/sound/sound_chain.h"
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

using namespace host;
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

PagePicture pagePicture;
LiveTicks* live = nullptr;

std::string resultJson(int exitCode, uint32_t frames, const FastResult* fast,
                       const std::string* keys = nullptr) {
    std::string json =
        "{\"exitCode\":" + std::to_string(exitCode) + ",\"frames\":" + std::to_string(frames);
    if (keys != nullptr) {
        json += ",\"keys\":\"" + *keys + "\"";
    }
    if (fast != nullptr) {
        json += ",\"digests\":{\"frames\":\"" + fast->framesSha256 + "\",\"palettes\":\"" +
                fast->palettesSha256 + "\",\"audio\":\"" + fast->audioSha256 + "\"";
        if (!fast->midiSha256.empty()) {
            json += ",\"midi\":\"" + fast->midiSha256 + "\"";
        }
        json += "}";
    }
    return json + "}";
}

// Whole MIDI messages for a Web MIDI output, each with the sample its tick
// sounds at.
class WebMidiOut : public sound::MessageSink {
  public:
    explicit WebMidiOut(const SoundPump& pump) : pump_(pump) {}
    void midiMessage(sound::MidiMessage message) override {
        page_midi(message.data(), static_cast<uint32_t>(message.size()),
                  static_cast<double>(pump_.latestTickSample()));
    }

  private:
    const SoundPump& pump_;
};

int runLive(const PageSettings& settings, sound::SoundChain& chain) {
    app::Options options;
    options.dataDir = DATA_DIR;
    app::StandInPc pc(options, true);
    platform::Machine& machine = pc.machine();
    machine.opl().setSink(&chain.oplInput());
    machine.mpu().setSink(&chain.midiInput());
    // The speakers play what the chain says is heard, at its levels.
    SoundPump pump(machine, app::soundHasFm(chain.heard()) ? chain.fmSound() : nullptr,
                   chain.synthSound(), [](const int16_t* samples, uint32_t frames, uint64_t first) {
                       page_post_audio(samples, frames, static_cast<double>(first));
                   });
    std::optional<WebMidiOut> webMidi;
    if (settings.webMidi) {
        webMidi.emplace(pump);
        chain.setListeners(nullptr, &*webMidi);
    }
    pagePicture.setCrt(settings.crt);
    LiveTicks ticks(machine, pump, pagePicture, settings.keys);
    live = &ticks;
    resetShow();
    const int code = showMain();
    live = nullptr;
    machine.opl().setSink(nullptr);
    machine.mpu().setSink(nullptr);
    chain.setListeners(nullptr, nullptr);
    page_result(resultJson(code, ticks.frames(), nullptr, &ticks.keyScript()).c_str());
    return code;
}

int runFastOnPage(const PageSettings& settings, sound::SoundChain& chain) {
    double lastBreath = emscripten_get_now();
    const FastResult result =
        runFast(settings, DATA_DIR, chain, showMain, [&](uint32_t frame, platform::Machine& m) {
            const double now = emscripten_get_now();
            if (now - lastBreath < BREATH_MS) {
                return;
            }
            pagePicture.draw(m.vga().memory(), m.vga().dac());
            page_publish_frame(pagePicture.pixels(), pagePicture.width(), pagePicture.height(), 0);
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
    app::Options options;
    options.sound = settings.sound;
    std::unique_ptr<sound::SoundChain> chain;
    if (app::soundHasMidi(settings.sound) && soundfontReady == 0) {
        options.sound = app::Sound::Fm;
        page_say("The SoundFont could not be fetched: the FM chip plays alone.");
    }
    // The page's SoundFont is the chain's default one: one that will not
    // load leaves the FM chip alone, as a missing default font does.
    chain = sound::SoundChain::open(options, sound::SAMPLE_RATE_HZ, error, SOUNDFONT);
    if (!chain->warning().empty()) {
        page_say("The SoundFont could not be loaded: the FM chip plays alone.");
    }
    return settings.fast ? runFastOnPage(settings, *chain) : runLive(settings, *chain);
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
    return live != nullptr ? static_cast<uint32_t>(live->ticks()) : 0;
}
// The picture's area on screen in device pixels, and the CRT look on or off.
EMSCRIPTEN_KEEPALIVE void web_set_area(int width, int height) {
    pagePicture.setArea(width, height);
}
EMSCRIPTEN_KEEPALIVE void web_set_crt(int on) {
    pagePicture.setCrt(on != 0);
}
// Where the picture goes in a canvas area of this size, by the live host's
// rule (4:3, centred, black borders), and the whole-number enlargement of
// the 320x200 picture that fits it: x, y, width, height, enlarged width and
// height.
EMSCRIPTEN_KEEPALIVE const int* web_layout(int width, int height) {
    static int layout[6];
    const picture::Rect area = picture::letterbox(width, height);
    const picture::Size enlarged = picture::sharpPrescale(area);
    layout[0] = area.x;
    layout[1] = area.y;
    layout[2] = area.w;
    layout[3] = area.h;
    layout[4] = enlarged.w;
    layout[5] = enlarged.h;
    return layout;
}
}
