// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/live_host.h"

#include "host/app/exit_codes.h"
#include "host/app/outside_text.h"
#include "host/app/stop_signals.h"
#include "host/files/output_error.h"
#include "host/live/alsa_quiet.h"
#include "host/live/guarded_sinks.h"
#include "host/live/key_record.h"
#include "host/live/midi/midi_out.h"
#include "host/live/show_thread.h"
#include "host/live/tick_delivery.h"
#include "host/live/ticks/doorbell.h"
#include "host/live/ticks/ticked_audio.h"
#include "host/live/video/video_system.h"
#include "host/sound/sound_chain.h"
#include "platform/machine.h"
#include "show/show.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::live {

namespace {

using Clock = std::chrono::steady_clock;

// One run of the show, as if the program had just started; endAsked tells
// whether it was asked to end rather than ending by itself.
int playLive(const app::Options& options, const app::ShowEntry& show, bool& endAsked) {
    const Clock::time_point start = Clock::now();
    const bool timing = timingWanted();
    quietAlsa();
    // SIGHUP, SIGINT, SIGQUIT and SIGTERM are ours to turn into an orderly end.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    VideoSystem::setHints();
    // This thread presents the frames: ahead of the machine's ordinary work,
    // where the system allows it (as SDL puts its audio thread further ahead).
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    app::StopSignals signals;
    // Told only once the show is on screen, so a start-up that ends at once
    // (no font, no memory) prints the show's own line and nothing else.
    std::vector<std::string> warnings;

    // A SoundFont that cannot be had is a bad command line: said before
    // anything else happens. It loads while SDL connects to the display (each
    // takes some 50 ms); the window, when the show opens it, counts that
    // connection up, and it closes after the window.
    std::string soundError;
    auto loading = std::async(std::launch::async, [&] {
        return sound::SoundChain::open(options, options.sampleRateHz, soundError);
    });
    const std::unique_ptr<VideoSystem> display = VideoSystem::start();
    std::unique_ptr<sound::SoundChain> chain = loading.get();
    if (!chain) {
        app::tell("show: " + soundError);
        return app::EXIT_USAGE;
    }
    if (!chain->warning().empty()) {
        warnings.push_back(chain->warning());
    }
    sound::MidiSynth* synth = chain->synth();

    // A key record that cannot be made is told before the show starts.
    std::optional<KeyRecord> record;
    if (!options.recordKeys.empty()) {
        try {
            record.emplace(options.recordKeys);
        } catch (const files::OutputError& e) {
            app::tell(std::string("show: ") + e.what());
            return app::EXIT_OUTPUT_FAILED;
        }
    }

    std::unique_ptr<MidiOut> midi;
    if (!options.noMidiDevice) {
        std::string reason;
        midi = MidiOut::open(SHOW_TITLE, options.midiPort, reason);
        if (!midi) {
            warnings.push_back("show: no MIDI output (" + reason + "); " +
                               (synth ? "the MIDI part plays on the built-in synthesizer only"
                                      : "the MIDI interface is absent"));
        }
    }
    const bool mpuPresent = midi != nullptr || synth != nullptr;
    app::StandInPc pc(options, mpuPresent);
    platform::Machine& machine = pc.machine();

    // Chip writes and MIDI messages from the show's thread take the
    // interrupt flag; the timer interrupt's already hold it.
    chain->setListeners(nullptr, midi.get());
    GuardedOplSink oplSink(machine.interruptFlag(), chain->oplInput());
    GuardedMidiSink midiSink(machine.interruptFlag(), chain->midiInput());
    if (mpuPresent) {
        machine.mpu().setSink(&midiSink);
    }
    const bool fmHeard = app::soundHasFm(chain->heard()) && chain->fm() != nullptr;
    if (fmHeard) {
        machine.opl().setSink(&oplSink);
    }
    Doorbell ticked;
    std::optional<TickedAudio> audio;
    if (!options.noAudio) {
        // Each part at its level.
        audio.emplace(machine, fmHeard ? chain->fmSound() : nullptr, chain->synthSound(), ticked,
                      options.sampleRateHz);
        audio->measureChip(timing);
    }

    ShowThread host(machine, options, ticked, audio ? &*audio : nullptr, midi.get(),
                    chain->sounding(), std::move(warnings), start, timing,
                    record ? &*record : nullptr);
    resetShow();
    const int code = show();
    endAsked = host.endAsked();
    host.stopTicks();
    if (record) {
        try {
            record->finish();
        } catch (const files::OutputError& e) {
            app::tell(std::string("show: ") + e.what());
            return app::EXIT_OUTPUT_FAILED;
        }
    }
    if (timing) {
        host.timing().print(audio ? &*audio : nullptr);
    }
    if (host.noDisplay()) {
        return app::EXIT_NO_DISPLAY;
    }
    if (const int signal = app::StopSignals::caught().load()) {
        return 128 + signal;
    }
    return code;
}

} // namespace

int runLive(const app::Options& options, const app::ShowEntry& show) {
    int code = 0;
    bool endAsked = false;
    // --loop: the show that ended by itself starts again, from its start-up on.
    do {
        code = playLive(options, show, endAsked);
    } while (options.loop && code == EXIT_SHOW_DONE && !endAsked && !TickDelivery::abandonedAny());
    if (TickDelivery::abandonedAny()) {
        // The stalled sound card's thread may sit on buffered output that
        // exit() would flush into the stalled device, waiting for ever: the
        // show has ended in order, so end here with our own streams flushed.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }
    return code;
}

} // namespace host::live
