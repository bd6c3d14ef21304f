// SPDX-License-Identifier: GPL-2.0-or-later
// The capture's pieces on their own: the byte-stream and wait encodings, the
// all-or-nothing files, the ring between threads and the video's frame
// sampling.
#include "host/capture/spsc_ring.h"
#include "host/capture/video/video_encoder.h"
#include "host/capture/writers/midi_file_writer.h"
#include "host/capture/writers/vgm_writer.h"
#include "host/files/atomic_file.h"
#include "host/files/output_error.h"
#include "tests/support/capture_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tick_samples.h"

#include <gtest/gtest.h>

#include <thread>

using namespace host;

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// One message as handed to the writer, with the tick it was sent in.
struct TimedMessage {
    uint64_t tick;
    Bytes bytes;
};

// Sends the messages through a real file and back: written, closed at the given tick, published,
// then parsed while the temporary folder still exists.
std::vector<MidiEvent> midiOf(const std::vector<TimedMessage>& messages, uint64_t ticks) {
    TempDir dir;
    const files::OutputFolder folder(dir.path(), "write to");
    capture::MidiFileWriter writer(folder);
    for (const TimedMessage& m : messages) {
        writer.message(m.tick, m.bytes);
    }
    // The end of the track is placed at this tick, so it has to be known before the file is
    // published.
    writer.close(ticks);
    writer.publish();
    std::vector<MidiEvent> events = parseMidi(readBytes(dir.path() / "midi.mid")).events;
    // Leave out the tempo and the end of track every file has.
    EXPECT_EQ(events.front(), (MidiEvent{0, Bytes{0xFF, 0x51, 0x0F, 0x42, 0x40}}));
    // The track ends at the tick given to close(), not at the last message. The tempo checked
    // above, 0F 42 40, is 1,000,000 microseconds a quarter note.
    EXPECT_EQ(events.back(), (MidiEvent{ticks, Bytes{0xFF, 0x2F}}));
    return {events.begin() + 1, events.end() - 1};
}

} // namespace

TEST(MidiFileWriter, StoresEachMessageAtItsTickAndLeavesOutWhatAFileCannotHold) {
    struct Case {
        const char* what;
        std::vector<TimedMessage> messages;
        std::vector<MidiEvent> events;
    };
    // In a MIDI file FF opens a meta event, so a System Reset stored as it is would be misread
    // together with the bytes after it. A delta of 20,000 does not fit in seven bits: it is 1 *
    // 16384 + 28 * 128 + 32, stored as 81 9C 20.
    const std::vector<Case> cases = {
        {"note-off then note-on, as the show sends them",
         {{4, {0x80, 0x3C, 0x7F}}, {4, {0x90, 0x40, 0x7F}}},
         {{4, Bytes{0x80, 0x3C, 0x7F}}, {4, Bytes{0x90, 0x40, 0x7F}}}},
        {"program change and channel pressure have one data byte",
         {{0, {0xC3, 0x10}}, {2, {0xD3, 0x20}}},
         {{0, Bytes{0xC3, 0x10}}, {2, Bytes{0xD3, 0x20}}}},
        {"System Reset and the other real-time messages are left out",
         {{0, {0xFF}}, {1, {0xF8}}, {1, {0x90, 0x3C, 0x7F}}, {9, {0xFF}}},
         {{1, Bytes{0x90, 0x3C, 0x7F}}}},
        {"system common messages are left out",
         {{1, {0xF2, 0x01, 0x02}}, {1, {0xF6}}, {3, {0xB0, 0x07, 0x64}}},
         {{3, Bytes{0xB0, 0x07, 0x64}}}},
        {"SysEx keeps its bytes and its F7",
         {{6, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}},
         {{6, Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}}},
        {"a long pause is one variable-length delta",
         {{0, {0xC0, 0x01}}, {20000, {0xC0, 0x02}}},
         {{0, Bytes{0xC0, 0x01}}, {20000, Bytes{0xC0, 0x02}}}},
    };
    for (const Case& c : cases) {
        // Tick 30,000 lies after every message in the table, so one closing time serves all the
        // cases.
        EXPECT_EQ(midiOf(c.messages, 30000), c.events) << c.what;
    }
}

TEST(VgmWriter, WaitsAddUpExactlyWithTheShortestCommands) {
    // The first samples of ticks 0, 0, 1, 2, 2, 1000 and 1001 at the show's
    // 60.001 ticks a second; the stream ends where tick 1002 would begin.
    TempDir dir;
    const files::OutputFolder folder(dir.path(), "write to");
    capture::VgmWriter vgm(folder);
    const std::vector<uint64_t> samples = {0, 0, 734, 1469, 1469, 734986, 735721};
    // The low byte of each write's tick, 1000 being 0x3E8 and 1001 being 0x3E9, so a write out of
    // place shows in the bytes.
    const uint8_t values[] = {0, 0, 1, 2, 2, 0xE8, 0xE9};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        vgm.write(samples[i], 0x20, values[i]);
    }
    // The last write is at 735,721, so closing has to add a wait of 735 samples with no write
    // after it.
    vgm.close(736456);
    vgm.publish();
    const Bytes bytes = readBytes(dir.path() / "opl.vgm");
    const VgmFile file = parseVgm(bytes);
    ASSERT_EQ(file.writes.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(file.writes[i].sample, samples[i]) << i;
    }
    EXPECT_EQ(file.samplesWaited, 736456u);
    // The length the header states must be the sum of the waits in the stream.
    EXPECT_EQ(file.totalSamples, file.samplesWaited);
    // 0 -> 734: one 61h; 734 -> 1469: 735, the one-byte 62h.
    const Bytes start(bytes.begin() + 0x80, bytes.begin() + 0x80 + 19);
    // The data starts at 0x80, after the header, and writes at the same sample have no wait
    // between them. 61h takes its count low byte first: DE 02 is 0x02DE, or 734. The 19 bytes are
    // five writes of three bytes, one three-byte wait and one single-byte wait.
    EXPECT_EQ(start, (Bytes{0x5A, 0x20, 0x00, 0x5A, 0x20, 0x00, 0x61, 0xDE, 0x02, 0x5A, 0x20, 0x01,
                            0x62, 0x5A, 0x20, 0x02, 0x5A, 0x20, 0x02}));
    // 1469 to 734,986 is 733,517 samples: eleven longest waits and 12,632.
    Bytes longWait;
    // A 61h wait holds 16 bits, at most 65,535 samples; eleven of them make 720,885.
    for (int i = 0; i < 11; ++i) {
        longWait.insert(longWait.end(), {0x61, 0xFF, 0xFF});
    }
    // The remaining 12,632 samples are 0x3158, stored as 58 31, and the write of tick 1000
    // follows.
    longWait.insert(longWait.end(), {0x61, 0x58, 0x31, 0x5A, 0x20, 0xE8});
    EXPECT_EQ(Bytes(bytes.begin() + 0x80 + 19, bytes.begin() + 0x80 + 19 + longWait.size()),
              longWait);
}

TEST(AtomicFile, AppearsUnderItsNameOnlyWhenPublished) {
    TempDir dir;
    const files::OutputFolder folder(dir.path(), "write to");
    {
        // The buffer holds only 8 bytes, so the writes cannot all stay in memory until the end.
        files::AtomicFile file(folder, "kept.bin", 8);
        file.write("0123456789abcdef", 16); // larger than the buffer
        file.write("xy", 2);
        // Overwrites the first two bytes in place: the size stays 16 + 2 = 18.
        file.writeAt(0, "AB", 2);
        EXPECT_EQ(file.size(), 18u);
        EXPECT_FALSE(fs::exists(dir.path() / "kept.bin"));
        file.publish();
    }
    {
        // Goes out of scope without publish(), so its bytes must vanish with it.
        files::AtomicFile dropped(folder, "dropped.bin");
        dropped.write("half", 4);
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        names.push_back(e.path().filename().string());
    }
    // The whole folder is compared, so a temporary file left behind would fail this as surely as
    // dropped.bin would.
    EXPECT_EQ(names, std::vector<std::string>{"kept.bin"});
    const Bytes kept = readBytes(dir.path() / "kept.bin");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "AB23456789abcdefxy");
}

TEST(AtomicFile, FailureNamesTheFileAndTheReason) {
    TempDir dir;
    // A folder removed after it was opened takes no new files.
    fs::create_directories(dir.path() / "nowhere");
    const files::OutputFolder folder(dir.path() / "nowhere", "write to");
    fs::remove(dir.path() / "nowhere");
    try {
        files::AtomicFile file(folder, "frames.raw");
        FAIL() << "created a file in a removed folder";
    } catch (const files::OutputError& e) {
        // The whole text is compared: what was tried, the full path and the system's own reason.
        EXPECT_EQ(std::string(e.what()), "cannot create " +
                                             (dir.path() / "nowhere" / "frames.raw").string() +
                                             ": No such file or directory");
    }
}

TEST(SpscRing, EveryItemArrivesOnceInOrderAcrossThreads) {
    // Far fewer slots than items, so the indices wrap round many times.
    capture::SpscRing<uint64_t> ring(64);
    constexpr uint64_t ITEMS = 200000;
    std::vector<uint64_t> received;
    received.reserve(ITEMS);
    std::thread consumer([&] {
        // wait() gives the number of items ready to read, and 0 only once the ring is closed and
        // empty, which ends the thread. The items are copied out before release() hands their
        // slots back to the producer.
        while (const std::size_t n = ring.wait()) {
            for (std::size_t i = 0; i < n; ++i) {
                received.push_back(ring.at(i));
            }
            ring.release(n);
        }
    });
    for (uint64_t i = 0; i < ITEMS; ++i) {
        // Fills the next slot, which the consumer may read only after a publish().
        ring.claim() = i;
        if (i % 7 == 0) {
            ring.publish(); // batches of all sizes, and waits on a full ring
        }
    }
    // The last publish() in the loop is at item 199,997, so closing must also deliver the two
    // items after it.
    ring.close();
    // After the join the consumer no longer touches received, so it can be read here without a
    // lock.
    consumer.join();
    ASSERT_EQ(received.size(), ITEMS);
    for (uint64_t i = 0; i < ITEMS; ++i) {
        ASSERT_EQ(received[i], i);
    }
}

TEST(VideoEncoder, EachVideoFrameShowsTheCaptureFrameOnScreenAtItsTime) {
    // Video frame k is at k/30 s = k x 2.0000335 ticks.
    struct Case {
        std::vector<uint64_t> frameTicks;
        uint64_t videoFrame;
        // The index into frameTicks, or -1 while no capture frame has appeared yet.
        int64_t shown;
    };
    // A frame stays on screen until the next one comes. With frames at ticks 0, 5 and 6, video
    // frame 2 falls just after tick 4 and still shows frame 0; video frame 3 falls just after tick
    // 6 and shows frame 2, so frame 1 is never seen.
    const std::vector<Case> cases = {
        {{0, 2, 4, 6}, 0, 0},
        {{0, 2, 4, 6}, 2, 2},
        {{0, 2, 4, 6}, 9, 3},
        {{0, 5, 6}, 1, 0},
        {{0, 5, 6}, 2, 0},
        {{0, 5, 6}, 3, 2},
        {{3}, 1, -1},
        {{3}, 2, 0},
        {{}, 0, -1},
        // The show's 30.0005 frames a second run ahead of the video's 30 by
        // one frame in half an hour: frame 54,235 gets no video frame.
        {{0, 108468, 108470, 108472}, 54234, 1},
        {{0, 108468, 108470, 108472}, 54235, 3},
    };
    for (const Case& c : cases) {
        capture::VideoEncoder::FrameTimes times; // in periods of the timer's clock
        for (const uint64_t tick : c.frameTicks) {
            // A tick lasts 19,886 periods of the clock: a frame at tick 2 is at 39,772, just
            // before video frame 1 at about 39,772.7.
            times.push_back(tick * 19886);
        }
        EXPECT_EQ(capture::VideoEncoder::captureFrameAt(c.videoFrame, times), c.shown)
            << "video frame " << c.videoFrame;
    }
    // The count is of audio samples, 48,000 / 30 = 1600 to a video frame. A begun frame counts as
    // a whole one, so 1601 samples need two and the picture never ends before the sound.
    EXPECT_EQ(capture::VideoEncoder::videoFrames(0), 0u);
    EXPECT_EQ(capture::VideoEncoder::videoFrames(1), 1u);
    EXPECT_EQ(capture::VideoEncoder::videoFrames(1600), 1u);
    EXPECT_EQ(capture::VideoEncoder::videoFrames(1601), 2u);
}
