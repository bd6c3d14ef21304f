// SPDX-License-Identifier: GPL-2.0-or-later
// The capture host around a stand-in show whose every frame, register write
// and MIDI byte is known, so each file can be checked exactly.
#include "host/app/exit_codes.h"
#include "host/capture/capture_host.h"
#include "host/sound/fm_chip.h"
#include "tests/support/capture_files.h"
#include "tests/support/capture_stand_in.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <png.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace host;

namespace fs = std::filesystem;

namespace {

class CaptureHost : public ::testing::Test {
  protected:
    // Runs the stand-in for frames frames into folder name, with --keys text.
    int capture(uint32_t frames, const std::string& name = "out", const std::string& keys = "",
                bool noAudio = false, bool png = false) {
        app::Options options;
        options.captureDir = (dir.path() / name).string();
        fs::create_directories(options.captureDir);
        if (!keys.empty()) {
            std::string error;
            EXPECT_TRUE(app::parseKeyScript(keys, options.keys, error)) << error;
        }
        options.noAudio = noAudio;
        options.png = png;
        return capture::runCapture(options, [frames] { return stand_in::show(frames); });
    }

    std::vector<uint8_t> file(const std::string& name, const std::string& folder = "out") {
        return readBytes(dir.path() / folder / name);
    }
    CaptureJson json(const std::string& folder = "out") {
        const std::vector<uint8_t> bytes = file("capture.json", folder);
        return parseCaptureJson(std::string(bytes.begin(), bytes.end()));
    }

    TempDir dir;
};

// What run returns, run in a child process of its own so that what it
// changes (its user, a limit) stays there; -1 when the child did not exit.
int exitCodeInChild(const std::function<int()>& run) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(run());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

const std::vector<std::string> CONTRACT_FILES = {"audio.wav", "capture.json", "frames.raw",
                                                 "midi.mid",  "opl.vgm",      "palettes.raw"};

// Where a tick of the stand-in's begins in the sounds, worked out by hand:
// sample floor(n x 19,886 x rate / 1,193,182) of audio.wav (48 kHz) and of
// opl.vgm (44.1 kHz), for the ticks it writes at (0, 3, 9) and the ticks
// after the last of its five- and six-frame runs (11, 13), where the sounds
// end.
struct TickStart {
    uint64_t tick, wav, vgm;
};
constexpr TickStart TICK_STARTS[] = {
    {0, 0, 0}, {3, 2399, 2204}, {9, 7199, 6614}, {11, 8799, 8084}, {13, 10399, 9554}};

const TickStart& tickStart(uint64_t tick) {
    for (const TickStart& t : TICK_STARTS) {
        if (t.tick == tick) {
            return t;
        }
    }
    throw std::out_of_range("no start worked out for tick " + std::to_string(tick));
}

} // namespace

TEST_F(CaptureHost, RecordsEachFrameWithItsPaletteWhenItsWaitBegins) {
    ASSERT_EQ(capture(4), stand_in::EXIT_CODE);
    const std::vector<uint8_t> frames = file("frames.raw");
    const std::vector<uint8_t> palettes = file("palettes.raw");
    ASSERT_EQ(frames.size(), 4u * 64000);
    ASSERT_EQ(palettes.size(), 4u * 768);
    for (uint32_t f = 0; f < 4; ++f) {
        for (uint32_t i = 0; i < 64000; ++i) {
            ASSERT_EQ(frames[f * 64000 + i], stand_in::pixel(f, i)) << "frame " << f << " at " << i;
        }
        // Entries 1..f were written before frame f's wait; the rest are still 0.
        for (uint32_t entry = 0; entry < 256; ++entry) {
            for (int c = 0; c < 3; ++c) {
                const uint8_t want = entry >= 1 && entry <= f ? stand_in::dacLevel(entry, c) : 0;
                ASSERT_EQ(palettes[f * 768 + entry * 3 + c], want)
                    << "frame " << f << " entry " << entry;
            }
        }
    }
}

TEST_F(CaptureHost, SummaryAgreesWithTheFilesAndTheTicks) {
    ASSERT_EQ(capture(5), stand_in::EXIT_CODE);
    EXPECT_EQ(namesIn(dir.path() / "out"), CONTRACT_FILES);
    const CaptureJson j = json();
    EXPECT_EQ(j.numbers.at("frames"), 5u);
    EXPECT_EQ(j.numbers.at("ticks"), 10u);
    EXPECT_EQ(j.numbers.at("ticks"), stand_in::log().ticks);
    EXPECT_EQ(j.numbers.at("exitCode"), uint64_t{stand_in::EXIT_CODE});
    EXPECT_EQ(j.numbers.at("sampleRate"), 48000u);
    EXPECT_EQ(j.frameTicks, (std::vector<uint64_t>{0, 2, 4, 6, 8}));
    EXPECT_EQ(file("frames.raw").size(), j.numbers.at("frames") * 64000);
    EXPECT_EQ(file("palettes.raw").size(), j.numbers.at("frames") * 768);
    const WavFile wav = parseWav(file("audio.wav"));
    EXPECT_EQ(wav.samples.size() / 2, tickStart(11).wav);
}

TEST_F(CaptureHost, AudioIsTheChipWithEachWriteAtTheFirstSampleOfItsTick) {
    ASSERT_EQ(capture(6), stand_in::EXIT_CODE);
    const uint64_t ticks = 12;
    const std::vector<uint8_t> bytes = file("audio.wav");
    const WavFile wav = parseWav(bytes);
    EXPECT_EQ(wav.riffSize, bytes.size() - 8);
    EXPECT_EQ(wav.fmtSize, 16u);
    EXPECT_EQ(wav.format, 1u);
    EXPECT_EQ(wav.channels, 2u);
    EXPECT_EQ(wav.rate, 48000u);
    EXPECT_EQ(wav.byteRate, 48000u * 4);
    EXPECT_EQ(wav.blockAlign, 4u);
    EXPECT_EQ(wav.bits, 16u);
    EXPECT_EQ(wav.dataSize, bytes.size() - 44);

    // The same writes rendered by hand at their ticks' samples, in other slices.
    sound::FmChip chip;
    std::vector<int16_t> expected(2 * tickStart(ticks + 1).wav);
    uint64_t at = 0;
    for (const OplWriteAt& w : stand_in::oplWrites()) {
        const uint64_t sample = tickStart(w.tick).wav;
        chip.render(expected.data() + 2 * at, static_cast<uint32_t>(sample - at));
        at = sample;
        chip.oplWrite(w.reg, w.value);
    }
    chip.render(expected.data() + 2 * at, static_cast<uint32_t>(expected.size() / 2 - at));
    ASSERT_EQ(wav.samples.size(), expected.size());
    EXPECT_TRUE(wav.samples == expected);

    // And the note really sounds only from its tick on.
    const std::size_t keyOn = 2 * tickStart(stand_in::KEY_ON_TICK).wav;
    EXPECT_TRUE(std::all_of(wav.samples.begin(), wav.samples.begin() + keyOn,
                            [](int16_t s) { return s == 0; }));
    EXPECT_TRUE(std::any_of(wav.samples.begin() + keyOn, wav.samples.end(),
                            [](int16_t s) { return std::abs(s) > 1000; }));
}

TEST_F(CaptureHost, VgmHoldsEveryWriteAtItsTicksSampleOf44100) {
    ASSERT_EQ(capture(6), stand_in::EXIT_CODE);
    const uint64_t ticks = 12;
    const std::vector<uint8_t> bytes = file("opl.vgm");
    const VgmFile vgm = parseVgm(bytes);
    EXPECT_EQ(vgm.eofOffset, bytes.size() - 4);
    EXPECT_EQ(vgm.version, 0x151u);
    EXPECT_EQ(vgm.dataOffset, 0x80u - 0x34);
    EXPECT_EQ(vgm.ym3812Clock, 3579545u);
    EXPECT_EQ(vgm.gd3Offset, 0u);
    EXPECT_EQ(vgm.loopOffset, 0u);
    EXPECT_EQ(vgm.totalSamples, tickStart(ticks + 1).vgm);
    EXPECT_EQ(vgm.samplesWaited, vgm.totalSamples);
    EXPECT_TRUE(vgm.ended);
    EXPECT_EQ(vgm.endAt, bytes.size() - 1);

    std::vector<VgmWrite> expected;
    for (const OplWriteAt& w : stand_in::oplWrites()) {
        expected.push_back({tickStart(w.tick).vgm, w.reg, w.value});
    }
    EXPECT_EQ(vgm.writes, expected);
}

TEST_F(CaptureHost, MidiHoldsEachMessageAtItsTickWithItsOwnStatusByte) {
    ASSERT_EQ(capture(6), stand_in::EXIT_CODE);
    const MidiFile midi = parseMidi(file("midi.mid"));
    EXPECT_EQ(midi.headerLength, 6u);
    EXPECT_EQ(midi.format, 0u);
    EXPECT_EQ(midi.tracks, 1u);
    EXPECT_EQ(midi.division, 60u);
    using B = std::vector<uint8_t>;
    const std::vector<MidiEvent> expected = {
        {0, B{0xFF, 0x51, 0x0F, 0x42, 0x40}}, // 1,000,000 us a quarter: a unit is a tick
        {0, B{0xC0, 0x05}},                   // the System Reset before it is left out
        {stand_in::NOTE_ON_TICK, B{0x90, 0x3C, 0x7F}},
        {stand_in::NOTE_ON_TICK, B{0x90, 0x40, 0x7F}}, // sent with running status
        {12, B{0x80, 0x3C, 0x7F}},                     // after the last tick
        {12, B{0xFF, 0x2F}},
    };
    EXPECT_EQ(midi.events, expected);
}

TEST_F(CaptureHost, KeysJoinTheQueueBeforeTheirFrameAndEachFrameTakesOne) {
    // Space pressed and released at frame 2: frame 2 takes the press, frame 3
    // the release. Esc at frame 5 ends the stand-in's loop after that frame.
    ASSERT_EQ(capture(40, "out", "5:01,2:39,2:B9"), stand_in::EXIT_CODE);
    EXPECT_EQ(stand_in::log().skippedFrames, (std::vector<uint32_t>{2, 3, 5}));
    const CaptureJson j = json();
    EXPECT_EQ(j.numbers.at("frames"), 6u);
    EXPECT_EQ(j.numbers.at("ticks"), 12u);
    EXPECT_EQ(file("frames.raw").size(), 6u * 64000);
}

TEST_F(CaptureHost, KeysBeyondWhatTheKeyboardHoldsAreDroppedAndTold) {
    struct Case {
        std::string keys;
        std::vector<uint32_t> skipped;
        std::string told;
    };
    std::string twenty = "2:39";
    for (int i = 1; i < 20; ++i) {
        twenty += ",2:39";
    }
    std::string sixteen = "2:39";
    for (int i = 1; i < 16; ++i) {
        sixteen += ",2:39";
    }
    std::vector<uint32_t> sixteenFrames;
    for (uint32_t f = 2; f < 18; ++f) {
        sixteenFrames.push_back(f);
    }
    std::vector<uint32_t> sixteenAndOne = sixteenFrames;
    sixteenAndOne.push_back(18);
    const std::vector<Case> cases = {
        // Sixteen fit; twenty leave four out, one byte a frame.
        {sixteen, sixteenFrames, ""},
        {twenty, sixteenFrames,
         "show: --keys sends more keys at once than the keyboard holds (16): 4 were dropped, "
         "the first at frame 2\n"},
        // Room made by the frame that read one: the next frame's key fits.
        {sixteen + ",3:39", sixteenAndOne, ""},
        {sixteen + ",2:39,3:39,3:39", sixteenAndOne,
         "show: --keys sends more keys at once than the keyboard holds (16): 2 were dropped, "
         "the first at frame 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        testing::internal::CaptureStderr();
        const int code = capture(40, "out", c.keys);
        const std::string told = testing::internal::GetCapturedStderr();
        ASSERT_EQ(code, stand_in::EXIT_CODE);
        EXPECT_EQ(stand_in::log().skippedFrames, c.skipped);
        EXPECT_EQ(told, c.told);
    }
}

TEST_F(CaptureHost, TwoRunsGiveByteIdenticalFiles) {
    ASSERT_EQ(capture(30, "a", "20:39"), stand_in::EXIT_CODE);
    ASSERT_EQ(capture(30, "b", "20:39"), stand_in::EXIT_CODE);
    EXPECT_EQ(namesIn(dir.path() / "a"), CONTRACT_FILES);
    for (const std::string& name : CONTRACT_FILES) {
        EXPECT_TRUE(file(name, "a") == file(name, "b")) << name;
    }
}

TEST_F(CaptureHost, NoAudioLeavesOutTheWavAndChangesNothingElse) {
    ASSERT_EQ(capture(6, "with"), stand_in::EXIT_CODE);
    ASSERT_EQ(capture(6, "without", "", true), stand_in::EXIT_CODE);
    std::vector<std::string> expected = CONTRACT_FILES;
    expected.erase(expected.begin()); // audio.wav
    EXPECT_EQ(namesIn(dir.path() / "without"), expected);
    for (const std::string& name : expected) {
        EXPECT_TRUE(file(name, "with") == file(name, "without")) << name;
    }
}

TEST_F(CaptureHost, PngsAreIndexedWithTheFramesOwnPalette) {
    ASSERT_EQ(capture(3, "out", "", true, true), stand_in::EXIT_CODE);
    for (uint32_t f = 0; f < 3; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06u.png", f);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir.path() / "out" / name).c_str()))
            << name;
        EXPECT_EQ(image.width, 320u);
        EXPECT_EQ(image.height, 200u);
        EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLORMAP);
        image.format = PNG_FORMAT_RGB_COLORMAP;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        std::vector<uint8_t> colours(PNG_IMAGE_COLORMAP_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, colours.data()));
        // Indices may be renumbered by the reader; the colours they stand for may not.
        for (uint32_t i = 0; i < 64000; i += 97) {
            const uint8_t index = stand_in::pixel(f, i);
            for (int c = 0; c < 3; ++c) {
                const uint8_t level =
                    index >= 1 && index <= f ? stand_in::dacLevel(index, c) : uint8_t{0};
                ASSERT_EQ(colours[pixels[i] * 3 + c], (level * 255 + 31) / 63)
                    << name << " pixel " << i;
            }
        }
    }
}

TEST_F(CaptureHost, MissingOrNonFolderOutputFailsBeforeTheShowRuns) {
    dir.write("plain-file", {1, 2, 3});
    for (const fs::path& target : {dir.path() / "missing", dir.path() / "plain-file"}) {
        app::Options options;
        options.captureDir = target.string();
        bool ran = false;
        EXPECT_EQ(capture::runCapture(options,
                                      [&] {
                                          ran = true;
                                          return 0;
                                      }),
                  app::EXIT_OUTPUT_FAILED)
            << target;
        EXPECT_FALSE(ran);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

TEST_F(CaptureHost, UnwritableFolderFailsBeforeTheShowRuns) {
    // Root writes anywhere, so the run is made as nobody in a child process.
    fs::create_directories(dir.path() / "locked");
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    fs::permissions(dir.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
    const int code = exitCodeInChild([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            return 100;
        }
        app::Options options;
        options.captureDir = (dir.path() / "locked").string();
        bool ran = false;
        const int captured = capture::runCapture(options, [&] {
            ran = true;
            return stand_in::show(3);
        });
        return ran ? 101 : captured;
    });
    EXPECT_EQ(code, app::EXIT_OUTPUT_FAILED);
    EXPECT_TRUE(namesIn(dir.path() / "locked").empty());
}

TEST_F(CaptureHost, OutputFailingMidRunEndsItAndLeavesNoFiles) {
    // A file size limit makes the disk "full" after 1 MiB: frames.raw fails
    // somewhere in its seventeenth frame. Forked so the limit stays there.
    fs::create_directories(dir.path() / "out");
    fs::create_directories(dir.path() / "out" / "earlier");
    const int code = exitCodeInChild([&] {
        const rlimit limit{1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        app::Options options;
        options.captureDir = (dir.path() / "out").string();
        return capture::runCapture(options, [] { return stand_in::show(200); });
    });
    EXPECT_EQ(code, app::EXIT_OUTPUT_FAILED);
    EXPECT_EQ(namesIn(dir.path() / "out"), std::vector<std::string>{"earlier"});
}

TEST_F(CaptureHost, StopSignalEndsTheRunWithoutFilesAndPutsTheHandlerBack) {
    fs::create_directories(dir.path() / "out");
    app::Options options;
    options.captureDir = (dir.path() / "out").string();
    const int code = capture::runCapture(options, [] {
        std::raise(SIGTERM); // noted, and acted on at the next tick
        return stand_in::show(10);
    });
    EXPECT_EQ(code, 128 + SIGTERM);
    EXPECT_TRUE(namesIn(dir.path() / "out").empty());
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}
