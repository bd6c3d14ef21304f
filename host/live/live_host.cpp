#include "host/live/live_host.h"

#include "host/fm_chip.h"
#include "host/live/alsa_quiet.h"
#include "host/live/audio_output.h"
#include "host/live/clock_thread.h"
#include "host/live/doorbell.h"
#include "host/live/guarded_sinks.h"
#include "host/live/key_translator.h"
#include "host/live/live_window.h"
#include "host/live/midi_out.h"
#include "host/live/present_log.h"
#include "host/live/ticked_audio.h"
#include "host/live/video_system.h"
#include "host/stop_signals.h"
#include "platform/machine.h"
#include "scenes/opening.h"
#include "show/show_state.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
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
// Frames whose presentation times the timing report keeps: over an hour's worth.
constexpr std::size_t PRESENTS_LOGGED = 1 << 17;
// A frame is two ticks of the PIT at divisor 19,886.
constexpr double FRAME_MS = 2 * 19886 * 1000.0 / 1193182;
constexpr double FRAME_TOLERANCE_MS = 2;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The show's thread side of the host: what happens while the show waits for
// a tick, and the window that comes and goes with mode 13h.
class LiveHost : public platform::TickSource {
  public:
    LiveHost(platform::Machine& machine, const Options& options, Doorbell& ticked,
             TickedAudio* audio, std::vector<std::string> warnings, Clock::time_point start,
             bool timing)
        : machine_(machine), options_(options), ticked_(ticked), start_(start),
          warnings_(std::move(warnings)),
          keys_([this](uint8_t code) { machine_.keyboard().keyEvent(code); }),
          presentLog_(timing ? PRESENTS_LOGGED : 0) {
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

    struct AudioStats {
        std::string driver;
        uint32_t callbackFrames = 0;
        uint64_t callbacks = 0;
        double longestCallbackSeconds = 0;
    };
    const std::optional<AudioStats>& audioStats() const { return audioStats_; }

    bool noDisplay() const { return noDisplay_; }
    std::optional<double> firstFrameSeconds() const { return firstFrameSeconds_; }
    std::chrono::system_clock::time_point firstFrameWallClock() const { return firstFrameWall_; }
    const PresentLog& presentLog() const { return presentLog_; }
    std::optional<double> windowOpenedSeconds() const { return windowOpenedSeconds_; }
    uint32_t presents() const { return presents_; }
    double presentSeconds() const { return presentSeconds_; }
    const char* presenterName() const { return presenterName_; }
    bool vsync() const { return vsync_; }

    void idleUntilTick() override {
        if (machine_.idleBeginsFrame() && window_) {
            holdForFrameDue();
            // Display memory and the DAC hold the finished frame now.
            window_->present(machine_.vga().memory(), machine_.vga().dac());
            presentLog_.presented(Clock::now());
            if (!firstFrameSeconds_) {
                firstFrameSeconds_ = secondsSince(start_);
                firstFrameWall_ = std::chrono::system_clock::now();
            }
        }
        if (window_) {
            handleEvents();
        }
        if (audioOutput_ && audioOutput_->lost()) {
            audioLost();
        }
        if (StopSignals::caught().load() != 0) {
            quitWanted_ = true;
        }
        if (quitWanted_ && !quitSent_) {
            // The show ends as if Esc were pressed: in order, exit code 0.
            machine_.keyboard().keyEvent(ESC_PRESSED);
            quitSent_ = true;
        }
        ticksSeen_ = ticked_.waitPast(ticksSeen_, LONGEST_IDLE);
        // The frame drawn next is for the tick just seen.
        frameDue_ = tickDue_->latest() + PRESENT_AFTER_TICK;
    }

  private:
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
        audioStats_ = AudioStats{audioOutput_->driver(), audioOutput_->callbackFrames(),
                                 audioOutput_->callbacks(), audioOutput_->longestCallbackSeconds()};
        audioOutput_.reset();
    }

    // The sound card went while playing: the clock takes over the ticks from
    // the next one on, and the show goes on silent.
    void audioLost() {
        closeAudio();
        {
            platform::InterruptsDisabled cli(machine_.interruptFlag());
            machine_.opl().setSink(nullptr);
        }
        clock_.emplace(machine_, ticked_);
        tickDue_ = &clock_->tickDue();
        warn("show: the audio device was lost; the show goes on silent");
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
            window_ = LiveWindow::open(
                WindowSettings{OPENING_TITLE, options_.scale, options_.fullscreen}, reason);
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
        if (!windowOpenedSeconds_) {
            windowOpenedSeconds_ = secondsSince(start_);
        }
        for (const std::string& warning : warnings_) {
            std::fprintf(stderr, "%s\n", warning.c_str());
        }
        warnings_.clear();
    }

    void closeWindow() {
        if (window_) {
            presents_ += window_->presents();
            presentSeconds_ += window_->presentSeconds();
            presenterName_ = window_->presenterName();
            vsync_ = window_->vsync();
        }
        window_.reset();
        video_.reset();
    }

    void handleEvents() {
        SDL_PumpEvents();
        keys_.setLosingFocus(focusLossQueued());
        bool redraw = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT:
                quitWanted_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    quitWanted_ = true;
                } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    redraw = true;
                }
                break;
            case SDL_KEYDOWN:
                if (keys_.keyDown(e.key.keysym.scancode, e.key.repeat != 0)) {
                    window_->toggleFullscreen();
                }
                break;
            case SDL_KEYUP:
                keys_.keyUp(e.key.keysym.scancode);
                break;
            case SDL_RENDER_DEVICE_RESET:
                window_->rebuild();
                redraw = true;
                break;
            case SDL_RENDER_TARGETS_RESET:
                redraw = true;
                break;
            default:
                break;
            }
        }
        keys_.setLosingFocus(false);
        if (redraw) {
            window_->present(machine_.vga().memory(), machine_.vga().dac());
        }
    }

    // SDL reports a focus loss after the releases it makes up for the keys
    // still held, so look ahead in the queue.
    static bool focusLossQueued() {
        SDL_Event events[32];
        const int n = SDL_PeepEvents(events, 32, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
        for (int i = 0; i < n; ++i) {
            if (events[i].window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                return true;
            }
        }
        return false;
    }

    platform::Machine& machine_;
    const Options& options_;
    Doorbell& ticked_;
    const Clock::time_point start_;
    std::vector<std::string> warnings_; // told when the window opens
    uint32_t ticksSeen_ = 0;
    const TickDue* tickDue_ = nullptr;
    Clock::time_point frameDue_{};
    std::unique_ptr<AudioOutput> audioOutput_;
    std::optional<ClockThread> clock_;
    std::unique_ptr<VideoSystem> video_;
    std::unique_ptr<LiveWindow> window_;
    KeyTranslator keys_;
    bool noDisplay_ = false;
    bool quitWanted_ = false;
    bool quitSent_ = false;
    std::optional<double> firstFrameSeconds_;
    std::chrono::system_clock::time_point firstFrameWall_;
    PresentLog presentLog_;
    std::optional<double> windowOpenedSeconds_;
    uint32_t presents_ = 0;
    double presentSeconds_ = 0;
    const char* presenterName_ = "none";
    bool vsync_ = false;
    std::optional<AudioStats> audioStats_;
};

bool timingWanted() {
    const char* value = std::getenv("SHOW_TIMING");
    return value && *value && std::string(value) != "0";
}

void reportTiming(const LiveHost& host, const TickedAudio* audio, Clock::time_point start) {
    const double wall = secondsSince(start);
    const double processor = processorSeconds();
    auto ms = [](std::optional<double> seconds) {
        return seconds ? std::to_string(int(*seconds * 1000 + 0.5)) + " ms" : std::string("never");
    };
    std::fprintf(stderr, "show: timing: window open %s, first frame %s after start\n",
                 ms(host.windowOpenedSeconds()).c_str(), ms(host.firstFrameSeconds()).c_str());
    if (host.firstFrameSeconds()) {
        // For timing the start-up from outside, from before the process began.
        const double epoch =
            std::chrono::duration<double>(host.firstFrameWallClock().time_since_epoch()).count();
        std::fprintf(stderr, "show: timing: first frame at %.6f s since the epoch\n", epoch);
    }
    std::fprintf(stderr, "show: timing: %.2f s wall, %.2f s processor: %.2f%% of one core\n", wall,
                 processor, 100 * processor / wall);
    if (const PresentLog::Spread s = host.presentLog().spread(FRAME_MS, FRAME_TOLERANCE_MS);
        s.intervals > 0) {
        std::fprintf(stderr,
                     "show: timing: %zu frame intervals: median %.2f ms, 1st percentile %.2f ms, "
                     "99th %.2f ms, longest %.2f ms; %.2f%% within %.0f ms of %.2f ms\n",
                     s.intervals, s.medianMs, s.lowMs, s.highMs, s.longestMs, 100 * s.withinShare,
                     FRAME_TOLERANCE_MS, FRAME_MS);
    }
    if (host.presents() > 0) {
        std::fprintf(stderr,
                     "show: timing: %u frames presented through the %s%s, %.2f ms each on "
                     "average\n",
                     host.presents(), host.presenterName(), host.vsync() ? " with vsync" : "",
                     1000 * host.presentSeconds() / host.presents());
    }
    if (const auto& stats = host.audioStats(); stats && audio) {
        const double audioSeconds = double(audio->framesRendered()) / FmChip::SAMPLE_RATE_HZ;
        std::fprintf(stderr,
                     "show: timing: FM emulator %.2f s for %.2f s of audio: %.2f%% of one core\n",
                     audio->chipSeconds(), audioSeconds, 100 * audio->chipSeconds() / wall);
        const double periodMs = 1000.0 * stats->callbackFrames / FmChip::SAMPLE_RATE_HZ;
        std::fprintf(stderr,
                     "show: timing: audio on %s, %u frames a callback (%.1f ms), latency about "
                     "%.1f ms, %llu callbacks, longest %.2f ms\n",
                     stats->driver.c_str(), stats->callbackFrames, periodMs, 2 * periodMs,
                     static_cast<unsigned long long>(stats->callbacks),
                     1000 * stats->longestCallbackSeconds);
    }
}

} // namespace

int runLive(const Options& options, std::function<int()> show) {
    const Clock::time_point start = Clock::now();
    const bool timing = timingWanted();
    quietAlsa();
    // SIGHUP, SIGINT, SIGQUIT and SIGTERM are ours to turn into an orderly end.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    StopSignals signals;
    // Told only once the show is on screen, so a start-up that ends at once
    // (no font, no memory) prints the show's own line and nothing else.
    std::vector<std::string> warnings;

    std::unique_ptr<MidiOut> midi;
    if (!options.noMidiDevice) {
        std::string reason;
        midi = MidiOut::open(OPENING_TITLE, options.midiPort, reason);
        if (!midi) {
            warnings.push_back("show: no MIDI output (" + reason +
                               "); the MIDI interface is absent");
        }
    }
    platform::MachineConfig config;
    config.dosMemoryKiB = options.dosMemoryKiB;
    config.mpuPresent = midi != nullptr;
    // On the heap: the machine is larger than a small stack.
    const auto machinePlace = std::make_unique<platform::Machine>(config);
    platform::Machine& machine = *machinePlace;
    platform::InstalledMachine installed(machine);

    std::optional<GuardedMidiSink> midiSink;
    if (midi) {
        midiSink.emplace(machine.interruptFlag(), *midi);
        machine.mpu().setSink(&*midiSink);
    }
    Doorbell ticked;
    std::optional<FmChip> fm;
    std::optional<GuardedOplSink> fmSink;
    std::optional<TickedAudio> audio;
    if (!options.noAudio) {
        fm.emplace();
        fmSink.emplace(machine.interruptFlag(), *fm);
        machine.opl().setSink(&*fmSink);
        audio.emplace(machine, *fm, ticked);
        audio->measureChip(timing);
    }

    LiveHost host(machine, options, ticked, audio ? &*audio : nullptr, std::move(warnings), start,
                  timing);
    resetShow();
    const int code = show();
    host.stopTicks();
    if (timing) {
        reportTiming(host, audio ? &*audio : nullptr, start);
    }
    if (host.noDisplay()) {
        return EXIT_NO_DISPLAY;
    }
    if (const int signal = StopSignals::caught().load()) {
        return 128 + signal;
    }
    return code;
}
