// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/live_host.h"

#include "host/app/stop_signals.h"
#include "host/live/alsa_quiet.h"
#include "host/live/event_pump.h"
#include "host/live/guarded_sinks.h"
#include "host/live/midi/midi_out.h"
#include "host/live/screenshot.h"
#include "host/live/ticks/audio_output.h"
#include "host/live/ticks/clock_thread.h"
#include "host/live/ticks/doorbell.h"
#include "host/live/ticks/stall_watch.h"
#include "host/live/ticks/ticked_audio.h"
#include "host/live/timing_report.h"
#include "host/live/video/display_watch.h"
#include "host/live/video/live_window.h"
#include "host/live/video/video_system.h"
#include "host/sound/fm_chip.h"
#include "host/sound/midi/midi_tee.h"
#include "host/sound/midi/note_offs_on_reset.h"
#include "host/sound/sound_chain.h"
#include "platform/frame_boundary.h"
#include "platform/machine.h"
#include "show/show.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t MODE_GRAPHICS = 0x13;
constexpr uint8_t ESC_PRESSED = 0x01;
// Longest the show's thread sleeps without looking at the window, should the
// ticks ever stop coming.
constexpr auto LONGEST_IDLE = std::chrono::milliseconds(100);
// A frame is shown this long after the tick it was drawn for is due: room
// for the drawing, so every frame keeps the same distance from its tick.
constexpr auto PRESENT_AFTER_TICK = std::chrono::milliseconds(4);
// Well short of a frame, whatever the clocks say: a tick that comes during
// the hold only counts towards the next frame.
constexpr auto LONGEST_HOLD = std::chrono::milliseconds(25);
// While paused no tick wakes the show's thread: it looks at the window this often.
constexpr auto PAUSED_LOOK = std::chrono::milliseconds(16);
// Ten callback periods without a callback, seen for as long again: the sound
// card has stalled, and the clock thread takes the ticks over.
constexpr auto AUDIO_STALL_LIMIT = std::chrono::milliseconds(100);

constexpr const char* DISPLAY_LOST = "show: the display was lost; the show ends";

// A stalled sound card given up, kept for its late callbacks.
AudioOutput* abandonedAudio = nullptr;
// The window and video system of a display that went away, never closed.
// Never read either: volatile keeps the stores, so that the leak check sees
// them held on purpose rather than lost.
LiveWindow* volatile lostWindow = nullptr;
VideoSystem* volatile lostVideo = nullptr;

// The show's thread side of the host: what happens while the show waits for
// a tick, and the window that comes and goes with mode 13h.
class LiveHost : public platform::TickSource {
  public:
    LiveHost(platform::Machine& machine, const Options& options, Doorbell& ticked,
             TickedAudio* audio, MidiOut* midi, std::vector<std::string> warnings,
             Clock::time_point start, bool timing)
        : machine_(machine), frameBoundary_(machine.keyboard()), options_(options), ticked_(ticked),
          warnings_(std::move(warnings)), audio_(audio), midi_(midi),
          events_([this](uint8_t code) { keyForShow(code); },
                  [this](HostKey key) { hostKey(key); }),
          timing_(start, timing) {
        if (audio) {
            std::string reason;
            audioOutput_ = AudioOutput::open(*audio, reason);
            if (!audioOutput_) {
                warnings_.push_back("show: no audio device (" + reason +
                                    "); the show plays silent");
                machine_.opl().setSink(nullptr);
            }
        }
        if (audioOutput_) {
            tickDue_ = &audio->tickDue();
        } else {
            clock_.emplace(machine_, ticked_);
            tickDue_ = &clock_->tickDue();
        }
        machine_.setTickSource(this);
        machine_.vga().setModeObserver([this](uint8_t mode) { modeSet(mode); });
    }

    ~LiveHost() override {
        machine_.vga().setModeObserver(nullptr);
        machine_.setTickSource(nullptr);
        closeWindow();
        stopTicks();
    }

    // The ticks stop here, before the machine they tick goes.
    void stopTicks() {
        clock_.reset();
        closeAudio();
    }

    bool noDisplay() const { return noDisplay_; }
    const TimingReport& timing() const { return timing_; }

    void idleUntilTick() override {
        const bool frameBegins = frameBoundary_.beginsFrame();
        if (window_ && displayLost()) {
            displayGone();
        }
        if (window_) {
            try {
                const DisplayCalls calls;
                if (frameBegins) {
                    holdForFrameDue();
                    // Display memory and the DAC hold the finished frame now.
                    window_->present(machine_.vga().memory(), machine_.vga().dac());
                    timing_.framePresented();
                }
                if (events_.pump(*window_, machine_.vga())) {
                    quitWanted_ = true;
                }
            } catch (const DisplayGone&) {
                displayGone();
            }
        }
        if (audioOutput_ && audioOutput_->lost()) {
            audioLost();
        } else if (audioOutput_ &&
                   audioStall_.stalled(Clock::now(), audioOutput_->lastCallback())) {
            audioStalled();
        }
        if (StopSignals::caught().load() != 0) {
            quitWanted_ = true;
        }
        if (quitWanted_ && !quitSent_) {
            // The show ends as if Esc were pressed: in order, exit code 0.
            setPaused(false);
            machine_.keyboard().keyEvent(ESC_PRESSED);
            quitSent_ = true;
        }
        ticksSeen_ = ticked_.waitPast(ticksSeen_, paused_ ? PAUSED_LOOK : LONGEST_IDLE);
        // The frame drawn next is for the tick just seen.
        frameDue_ = tickDue_->latest() + PRESENT_AFTER_TICK;
    }

  private:
    // Every key but the host's goes to the show, paused or not; Esc also
    // ends a pause, so that it ends the show at once.
    void keyForShow(uint8_t code) {
        if (code == ESC_PRESSED) {
            setPaused(false);
        }
        machine_.keyboard().keyEvent(code);
    }

    void hostKey(HostKey key) {
        if (key == HostKey::Pause) {
            setPaused(!paused_);
        } else if (key == HostKey::Screenshot && window_) {
            const Rect area = window_->shownArea();
            if (area.w > 0 && area.h > 0) {
                screenshots_.take(machine_.vga().memory(), machine_.vga().dac(), area.w, area.h,
                                  window_->look());
            }
        }
    }

    // The show's time stops: no ticks (from the sound card or the clock
    // thread), so the picture holds and the music stands; the FM chip gives
    // silence and the MIDI port's notes are silenced. Nothing the show sees
    // changes, so it resumes exactly where it was.
    void setPaused(bool paused) {
        if (paused == paused_) {
            return;
        }
        paused_ = paused;
        if (audio_) {
            audio_->setPaused(paused);
        }
        if (clock_) {
            clock_->setPaused(paused);
        }
        if (midi_) {
            midi_->setPaused(paused);
        }
        // The built-in synthesizer renders in the same callback as the FM
        // chip, so it stands and resumes with it.
        if (window_) {
            window_->setTitle(paused ? (std::string(SHOW_TITLE) + " (paused)").c_str()
                                     : SHOW_TITLE);
        }
    }

    // Ticks reach this thread in bunches, as each audio callback renders
    // them; shown at once, frames would alternate between three and four
    // callbacks apart. So each waits for its tick's due time.
    void holdForFrameDue() const {
        const auto now = Clock::now();
        if (frameDue_ > now && frameDue_ - now <= LONGEST_HOLD) {
            std::this_thread::sleep_until(frameDue_);
        }
    }

    void closeAudio() {
        if (!audioOutput_) {
            return;
        }
        audioOutput_->stop();
        timing_.audioClosed(*audioOutput_);
        audioOutput_.reset();
    }

    // The sound card went while playing: the clock takes over the ticks from
    // the next one on, and the show goes on silent.
    void audioLost() {
        closeAudio();
        clockTakesOver("show: the audio device was lost; the show goes on silent");
    }

    // The sound card stopped calling back and SDL did not notice: the same,
    // but the device is given up without closing it, which would wait for
    // its stalled thread for ever.
    void audioStalled() {
        audioOutput_->abandon();
        timing_.audioClosed(*audioOutput_);
        // Kept, never freed: a late callback may still come to it.
        abandonedAudio = audioOutput_.release();
        clockTakesOver("show: the audio device stopped calling back; the show goes on silent");
    }

    void clockTakesOver(const std::string& line) {
        {
            platform::InterruptsDisabled cli(machine_.interruptFlag());
            machine_.opl().setSink(nullptr);
        }
        clock_.emplace(machine_, ticked_);
        clock_->setPaused(paused_);
        tickDue_ = &clock_->tickDue();
        warn(line);
    }

    // Said at once while the window is up, else when it opens.
    void warn(const std::string& line) {
        if (window_) {
            std::fprintf(stderr, "%s\n", line.c_str());
        } else {
            warnings_.push_back(line);
        }
    }

    void modeSet(uint8_t mode) {
        if (mode == MODE_GRAPHICS) {
            openWindow();
        } else {
            closeWindow();
        }
    }

    void openWindow() {
        if (window_ || noDisplay_) {
            return;
        }
        std::string reason;
        video_ = VideoSystem::start();
        if (video_) {
            window_ =
                LiveWindow::open(WindowSettings{SHOW_TITLE, options_.scale, options_.fullscreen,
                                                options_.crt ? Look::Crt : Look::Sharp},
                                 reason);
        }
        if (!window_) {
            video_.reset();
            if (reason.empty()) {
                std::fprintf(stderr, "show: no display to show the picture on "
                                     "(set DISPLAY or WAYLAND_DISPLAY)\n");
            } else {
                std::fprintf(stderr, "show: cannot open a window: %s\n", reason.c_str());
            }
            noDisplay_ = true;
            quitWanted_ = true;
            // Nothing to watch, so nothing to hear either while it ends.
            platform::InterruptsDisabled cli(machine_.interruptFlag());
            machine_.opl().setSink(nullptr);
            machine_.mpu().setSink(nullptr);
            return;
        }
        watchDisplay(window_->handle(), DISPLAY_LOST, EXIT_NO_DISPLAY);
        timing_.windowOpened();
        for (const std::string& warning : warnings_) {
            std::fprintf(stderr, "%s\n", warning.c_str());
        }
        warnings_.clear();
    }

    // The X server went away: nothing to show the picture on any more, so
    // the show ends in order (its music reset as after Esc) and the host
    // exits as it does without a display.
    void displayGone() {
        std::fprintf(stderr, "%s\n", DISPLAY_LOST);
        // Kept, not closed: closing them talks to the server, and SDL's
        // second connection to it would end the process at once.
        timing_.windowClosing(*window_);
        lostWindow = window_.release();
        lostVideo = video_.release();
        noDisplay_ = true;
        quitWanted_ = true;
    }

    void closeWindow() {
        if (window_ && displayLost()) {
            displayGone();
        }
        if (window_) {
            timing_.windowClosing(*window_);
        }
        window_.reset();
        video_.reset();
    }

    platform::Machine& machine_;
    platform::FrameBoundary frameBoundary_;
    const Options& options_;
    Doorbell& ticked_;
    std::vector<std::string> warnings_; // told when the window opens
    uint32_t ticksSeen_ = 0;
    const LatestTick* tickDue_ = nullptr;
    Clock::time_point frameDue_{};
    std::unique_ptr<AudioOutput> audioOutput_;
    StallWatch audioStall_{AUDIO_STALL_LIMIT};
    std::optional<ClockThread> clock_;
    std::unique_ptr<VideoSystem> video_;
    std::unique_ptr<LiveWindow> window_;
    TickedAudio* audio_;
    MidiOut* midi_;
    Screenshots screenshots_;
    EventPump events_;
    bool paused_ = false;
    bool noDisplay_ = false;
    bool quitWanted_ = false;
    bool quitSent_ = false;
    TimingReport timing_;
};

int playLive(const Options& options, const ShowEntry& show) {
    const Clock::time_point start = Clock::now();
    const bool timing = timingWanted();
    quietAlsa();
    // SIGHUP, SIGINT, SIGQUIT and SIGTERM are ours to turn into an orderly end.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    VideoSystem::setHints();
    StopSignals signals;
    // Told only once the show is on screen, so a start-up that ends at once
    // (no font, no memory) prints the show's own line and nothing else.
    std::vector<std::string> warnings;

    // A SoundFont that cannot be had is a bad command line: said before
    // anything else happens.
    SoundSetup sound;
    std::string soundError;
    if (!setUpSound(options, TickedAudio::SAMPLE_RATE_HZ, sound, soundError)) {
        std::fprintf(stderr, "show: %s\n", soundError.c_str());
        return EXIT_USAGE;
    }
    if (!sound.warning.empty()) {
        warnings.push_back(sound.warning);
    }
    MidiSynth* synth = sound.synth.get();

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
    StandInPc pc(options, mpuPresent);
    platform::Machine& machine = pc.machine();

    // MIDI goes to the port and the synthesizer, the notes a System Reset
    // would leave hanging ended first.
    MidiTee midiTee(midi.get(), synth);
    NoteOffsOnReset midiMend(midiTee);
    std::optional<GuardedMidiSink> midiSink;
    if (mpuPresent) {
        midiSink.emplace(machine.interruptFlag(), midiMend);
        machine.mpu().setSink(&*midiSink);
    }
    Doorbell ticked;
    std::optional<FmChip> fm;
    std::optional<GuardedOplSink> fmSink;
    std::optional<TickedAudio> audio;
    if (!options.noAudio) {
        if (soundHasFm(sound.sound)) {
            fm.emplace();
            fmSink.emplace(machine.interruptFlag(), *fm);
            machine.opl().setSink(&*fmSink);
        }
        audio.emplace(machine, fm ? &*fm : nullptr, synth, ticked);
        audio->measureChip(timing);
    }

    LiveHost host(machine, options, ticked, audio ? &*audio : nullptr, midi.get(),
                  std::move(warnings), start, timing);
    resetShow();
    const int code = show();
    host.stopTicks();
    if (timing) {
        host.timing().print(audio ? &*audio : nullptr);
    }
    if (host.noDisplay()) {
        return EXIT_NO_DISPLAY;
    }
    if (const int signal = StopSignals::caught().load()) {
        return 128 + signal;
    }
    return code;
}

} // namespace

int runLive(const Options& options, const ShowEntry& show) {
    const int code = playLive(options, show);
    if (abandonedAudio != nullptr) {
        // The stalled sound card's thread may sit on buffered output that
        // exit() would flush into the stalled device, waiting for ever: the
        // show has ended in order, so end here with our own streams flushed.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }
    return code;
}
