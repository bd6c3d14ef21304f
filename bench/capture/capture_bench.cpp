// Times the capture host against the FM emulator alone.
//
//   capture_bench fm-alone [--synthetic]
//       runs the show once to collect its chip writes (untimed), then times
//       the emulator rendering the same audio with the writes at the same
//       samples, nothing else: the floor a whole capture is measured against.
//   capture_bench capture DIR [--synthetic] [--no-audio] [--video FILE]
//       a whole capture into DIR, as `show --capture DIR` makes it.
//   capture_bench allocations DIR [--synthetic]
//       counts heap allocations (every thread) of two captures of different
//       lengths: the difference is what the extra frames and ticks
//       allocated, and should be 0.
//
// Without --synthetic the show is the real one (run where 8x8.fnt is);
// with it, a stand-in of the show's length and about its load.
#include "bench/capture/synthetic_show.h"
#include "host/capture/capture_host.h"
#include "host/capture/virtual_time.h"
#include "host/fm_chip.h"
#include "platform/machine.h"
#include "platform/virtual_ticks.h"
#include "show/show_main.h"
#include "show/show_state.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Every allocation in the process, counted on its way to glibc's own. The
// sanitizers bring allocators of their own, so under them nothing is counted.
std::atomic<uint64_t> allocations{0};

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t bytes) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(bytes);
}
void* calloc(std::size_t n, std::size_t bytes) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, bytes);
}
void* realloc(void* p, std::size_t bytes) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, bytes);
}
void* aligned_alloc(std::size_t alignment, std::size_t bytes) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, bytes);
}
}
#endif

namespace {

struct TimedWrite {
    uint64_t tick;
    uint8_t reg, value;
};

class WriteLog : public platform::OplSink {
  public:
    explicit WriteLog(const uint64_t& tick) : tick_(tick) { writes.reserve(1 << 20); }
    void oplWrite(uint8_t reg, uint8_t value) override { writes.push_back({tick_, reg, value}); }
    std::vector<TimedWrite> writes;

  private:
    const uint64_t& tick_;
};

int fmAlone(const ShowEntry& show) {
    platform::Machine machine;
    platform::InstalledMachine installed(machine);
    platform::VirtualTicks ticks(machine);
    uint64_t tick = 0;
    WriteLog log(tick);
    machine.opl().setSink(&log);
    ticks.setTickObserver([&](uint64_t n) { tick = n; });
    resetShow();
    show();
    const uint64_t total = tickSample(ticks.ticks() + 1, AUDIO_RATE_HZ);

    constexpr uint32_t BUFFER_FRAMES = 4096;
    std::vector<int16_t> buffer(2 * BUFFER_FRAMES);
    FmChip chip(AUDIO_RATE_HZ);
    uint64_t sample = 0;
    auto renderTo = [&](uint64_t end) {
        while (sample < end) {
            const uint32_t n =
                static_cast<uint32_t>(std::min<uint64_t>(end - sample, BUFFER_FRAMES));
            chip.render(buffer.data(), n);
            sample += n;
        }
    };
    const auto start = std::chrono::steady_clock::now();
    for (const TimedWrite& w : log.writes) {
        renderTo(tickSample(w.tick, AUDIO_RATE_HZ));
        chip.oplWrite(w.reg, w.value);
    }
    renderTo(total);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Keeps the rendering from being optimised away.
    long checksum = 0;
    for (int16_t s : buffer) {
        checksum += s;
    }
    std::printf("fm-alone: %llu ticks, %zu writes, %llu samples (%.2f s of audio) in %.3f s, "
                "%.1fx real time (checksum %ld)\n",
                static_cast<unsigned long long>(ticks.ticks()), log.writes.size(),
                static_cast<unsigned long long>(total), static_cast<double>(total) / AUDIO_RATE_HZ,
                seconds, static_cast<double>(total) / AUDIO_RATE_HZ / seconds, checksum);
    std::printf("seconds %.6f\n", seconds);
    return 0;
}

int capture(const std::string& dir, bool noAudio, const std::string& video, const ShowEntry& show) {
    Options options;
    options.captureDir = dir;
    options.noAudio = noAudio;
    options.videoFile = video;
    const auto start = std::chrono::steady_clock::now();
    const int code = runCapture(options, show);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("capture%s: exit code %d in %.3f s\n", noAudio ? " --no-audio" : "", code, seconds);
    std::printf("seconds %.6f\n", seconds);
    return code;
}

int countAllocations(const std::string& dir, bool synthetic) {
    // The first run also pays for what a process sets up once; then a short
    // run and a long one. The real show is cut short by Esc at frame 500.
    uint64_t counts[3] = {};
    uint32_t framesRun[3] = {};
    for (int i = 0; i < 3; ++i) {
        Options options;
        options.captureDir = dir;
        const bool shortRun = i < 2;
        if (!synthetic && shortRun) {
            options.keys = {{500, 0x01}};
        }
        const unsigned n = shortRun ? 500 : 3387;
        const ShowEntry show =
            synthetic ? ShowEntry([n] { return syntheticShow(n); }) : ShowEntry(showMain);
        const uint64_t before = allocations.load();
        runCapture(options, show);
        counts[i] = allocations.load() - before;
        std::FILE* json = std::fopen((dir + "/capture.json").c_str(), "r");
        if (json == nullptr || std::fscanf(json, " { \"frames\": %u", &framesRun[i]) != 1) {
            std::fprintf(stderr, "capture_bench: no capture.json in %s\n", dir.c_str());
            return 1;
        }
        std::fclose(json);
    }
    const long long more = static_cast<long long>(counts[2]) - static_cast<long long>(counts[1]);
    std::printf("allocations: %llu for %u frames, %llu for %u frames: %lld for %u more frames "
                "(goal: none; a key event in the short run may allocate)\n",
                static_cast<unsigned long long>(counts[1]), framesRun[1],
                static_cast<unsigned long long>(counts[2]), framesRun[2], more,
                framesRun[2] - framesRun[1]);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool synthetic = false;
    bool noAudio = false;
    std::string video;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--video") == 0 && i + 1 < argc) {
            video = argv[++i];
        } else if (std::strcmp(argv[i], "--synthetic") == 0) {
            synthetic = true;
        } else if (std::strcmp(argv[i], "--no-audio") == 0) {
            noAudio = true;
        } else {
            words.emplace_back(argv[i]);
        }
    }
    const ShowEntry show =
        synthetic ? ShowEntry([] { return syntheticShow(); }) : ShowEntry(showMain);
    if (words.size() == 1 && words[0] == "fm-alone") {
        return fmAlone(show);
    }
    if (words.size() == 2 && words[0] == "allocations") {
        return countAllocations(words[1], synthetic);
    }
    if (words.size() == 2 && words[0] == "capture") {
        return capture(words[1], noAudio, video, show);
    }
    std::fprintf(stderr,
                 "usage: capture_bench fm-alone [--synthetic]\n"
                 "       capture_bench capture DIR [--synthetic] [--no-audio] [--video FILE]\n"
                 "       capture_bench allocations DIR [--synthetic]\n");
    return 64;
}
