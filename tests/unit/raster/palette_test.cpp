// SPDX-License-Identifier: GPL-2.0-or-later
#include "raster/palette.h"
#include "tests/support/recorders.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using platform::PortAccess;

namespace {

// Checks palette levels kept in 256ths, whose whole parts go to the DAC as an index on port 3C8h
// and three levels on 3C9h. Starting a fade stores a frame count and a signed step for each
// channel; stepFade then adds the steps, uploads all 256 entries and lowers the count, and does
// nothing once it is 0. Levels, steps and count are globals, so the fixture resets them before a
// test. A port recorder shows which calls reach the hardware.
class PaletteTest : public ::testing::Test {
  protected:
    TestPc pc;
    void SetUp() override { resetPaletteState(); }

    const std::array<uint8_t, 768>& dac() { return pc.machine.vga().dac(); }
};

PortAccess out(uint16_t port, uint8_t value) {
    return PortAccess{PortAccess::Kind::Out, port, value};
}

// One channel of entry 0 faded over frames; the value after each step.
std::vector<uint16_t> fadeRed(uint16_t from, uint8_t to, uint16_t frames) {
    // Set directly because setPalette clears fractions, and a start such as 16,110 has one.
    currentPalette[0].red = from;
    fadeToColour(frames, to, 0, 0);
    std::vector<uint16_t> values;
    while (fadeFramesLeft > 0) {
        stepFade();
        values.push_back(currentPalette[0].red);
    }
    return values;
}

} // namespace

TEST_F(PaletteTest, LayerPaletteShowsHighNibbleRedAndLowNibbleBlue) {
    buildLayerPalette();
    // Nibble n shows as n x 63 / 15 with the fraction dropped: 9 gives 37.8, so 37, and 15 reaches
    // the full 63.
    const uint8_t levels[16] = {0, 4, 8, 12, 16, 21, 25, 29, 33, 37, 42, 46, 50, 54, 58, 63};
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(layerPalette[i].red, levels[i / 16]) << i;
        EXPECT_EQ(layerPalette[i].green, 0) << i;
        EXPECT_EQ(layerPalette[i].blue, levels[i % 16]) << i;
    }
    EXPECT_EQ(layerPalette[0x35].red, 12);
    EXPECT_EQ(layerPalette[0x35].blue, 21);
    EXPECT_EQ(layerPalette[0xFF].red, 63);
    EXPECT_EQ(layerPalette[0xFF].blue, 63);
}

TEST_F(PaletteTest, DacEntryIsIndexThenRedGreenBlueWithInterruptsGivenBack) {
    PortRecorder recorder(pc.machine.bus());
    setDacEntry(0x35, 12, 0, 21);
    EXPECT_EQ(recorder.log, (std::vector<PortAccess>{out(0x3C8, 0x35), out(0x3C9, 12),
                                                     out(0x3C9, 0), out(0x3C9, 21)}));
    // The index and its three levels belong together, since a write from an interrupt in between
    // would put levels in the wrong place. Hence the entry is sent with the flag held, and it must
    // be free again afterwards.
    EXPECT_FALSE(pc.machine.interruptFlag().disabledOnThisThread());
    EXPECT_EQ(dac()[0x35 * 3], 12);
    EXPECT_EQ(dac()[0x35 * 3 + 2], 21);
}

TEST_F(PaletteTest, UploadSendsEveryEntryInOrderWithItsOwnIndex) {
    buildLayerPalette();
    setPalette(layerPalette);
    currentPalette[7].green = 0x2AFF; // the fraction is not sent
    PortRecorder recorder(pc.machine.bus());
    uploadPalette();
    // 256 entries take four writes each, because the index is sent anew every time.
    ASSERT_EQ(recorder.log.size(), 1024u);
    for (int i = 0; i < 256; ++i) {
        // 2AFFh is almost 2Bh, so a rounded level would fail here.
        const uint8_t green = i == 7 ? 0x2A : 0;
        EXPECT_EQ(recorder.log[4 * i], out(0x3C8, static_cast<uint8_t>(i)));
        EXPECT_EQ(recorder.log[4 * i + 1], out(0x3C9, layerPalette[i].red));
        EXPECT_EQ(recorder.log[4 * i + 2], out(0x3C9, green));
        EXPECT_EQ(recorder.log[4 * i + 3], out(0x3C9, layerPalette[i].blue));
    }
}

TEST_F(PaletteTest, AnEntryWaitsWhileTheTimerHoldsTheInterruptFlag) {
    // Another thread plays the timer handler and holds the flag for a while:
    // the entry must not start until it lets go.
    platform::InterruptFlag& flag = pc.machine.interruptFlag();
    std::atomic<bool> holding{false};
    bool changedWhileHeld = false;
    std::thread timer([&] {
        flag.disable();
        const std::array<uint8_t, 768> before = pc.machine.vga().dac();
        // Raised only once the flag is taken and the snapshot made; any earlier, and the main
        // thread could get its entry in first.
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        changedWhileHeld = pc.machine.vga().dac() != before;
        flag.enable();
    });
    while (!holding.load()) {
        std::this_thread::yield();
    }
    setDacEntry(9, 1, 2, 3);
    // The join also makes the timer thread's write to the plain bool visible before it is read
    // below.
    timer.join();
    EXPECT_FALSE(changedWhileHeld);
    EXPECT_EQ(pc.machine.vga().dac()[27], 1);

    // And it gives the flag back even to a caller that already held it.
    flag.disable();
    // Taking the flag again on the same thread does not block. A caller that needs interrupts off
    // beyond this call has to disable them again.
    setDacEntry(9, 4, 5, 6);
    EXPECT_FALSE(flag.disabledOnThisThread());
}

TEST_F(PaletteTest, SettingThePaletteSendsNothingAndClearsFractions) {
    buildLayerPalette();
    PortRecorder recorder(pc.machine.bus());
    currentPalette[3].red = 0x1234;
    setPalette(layerPalette);
    // A whole level is 256 units, so a level of 12 is stored as 3,072 with no fraction.
    EXPECT_EQ(currentPalette[0x35].red, 12 * 256);
    EXPECT_EQ(currentPalette[0x35].blue, 21 * 256);
    EXPECT_EQ(currentPalette[3].red, 0);
    setPaletteAll(63, 62, 61);
    for (const PaletteLevel& level : currentPalette) {
        ASSERT_EQ(level.red, 63 * 256);
        ASSERT_EQ(level.green, 62 * 256);
        ASSERT_EQ(level.blue, 61 * 256);
    }
    // Starting a fade only works out the steps; the first upload comes with stepFade.
    fadeToColour(32, 0, 0, 0);
    fadeToPalette(32, layerPalette);
    EXPECT_TRUE(recorder.log.empty());
}

TEST_F(PaletteTest, FadeStepsAndEndValues) {
    struct Case {
        uint16_t from;
        uint8_t to;
        uint16_t frames;
        int16_t step;
        uint16_t end;
        uint8_t level; // what the DAC shows at the end
    };
    const Case cases[] = {
        {0, 63, 30, 537, 16110, 62},    // fraction 238: one level short of the target
        {0, 63, 64, 252, 63 * 256, 63}, // exact
        {16110, 0, 32, -503, 14, 0},    // -503.4 truncated toward zero
        {0, 63, 180, 89, 16020, 62},    {63 * 256, 63, 32, 0, 63 * 256, 63},
    };
    // The step is the difference in 256ths divided by the frames, truncated toward zero. From 0 to
    // 63 over 30 frames, 16,128 / 30 gives 537, and thirty steps end at 16,110, which shows as 62.
    // The last step does not jump to the target, so the remainder stays.
    for (const Case& c : cases) {
        const std::vector<uint16_t> values = fadeRed(c.from, c.to, c.frames);
        ASSERT_EQ(values.size(), c.frames) << c.from << " to " << int{c.to};
        EXPECT_EQ(fadeSteps[0].red, c.step);
        EXPECT_EQ(values.back(), c.end);
        EXPECT_EQ(values.front(), static_cast<uint16_t>(c.from + c.step));
        EXPECT_EQ(dac()[0], c.level);
    }
}

TEST_F(PaletteTest, EachFadeFrameUploadsOnceAndTheLastBringsTheCountToZero) {
    setPaletteAll(0, 0, 0);
    // 16,128 / 3 is exactly 5,376, so three equal steps arrive at 63 with nothing left over.
    fadeToColour(3, 63, 63, 63);
    PortRecorder recorder(pc.machine.bus());
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(fadeFramesLeft, 3 - frame);
        stepFade();
        EXPECT_EQ(recorder.log.size(), 1024u * (frame + 1));
    }
    EXPECT_EQ(fadeFramesLeft, 0);
    EXPECT_EQ(currentPalette[0].red, 63 * 256);
    EXPECT_EQ(dac()[0], 63);
    stepFade(); // idle: nothing is sent
    EXPECT_EQ(recorder.log.size(), 3 * 1024u);
}

TEST_F(PaletteTest, OnlyTheLowByteOfTheFrameCountCounts) {
    setPaletteAll(0, 0, 0);
    // FFB4h counts as B4h, or 180 frames, and 0140h further down as 40h, or 64.
    fadeToColour(0xFFB4, 63, 0, 0);
    EXPECT_EQ(fadeFramesLeft, 180);
    EXPECT_EQ(fadeSteps[0].red, 63 * 256 / 180);
    fadeToPalette(0x0140, layerPalette);
    EXPECT_EQ(fadeFramesLeft, 64);
}

TEST_F(PaletteTest, ANewFadeStartsFromWhereTheOldOneHadGot) {
    setPaletteAll(0, 0, 0);
    fadeToColour(10, 40, 0, 0);
    for (int i = 0; i < 5; ++i) {
        stepFade();
    }
    EXPECT_EQ(currentPalette[9].red, 5 * (40 * 256 / 10));
    // Five frames of 1,024 have brought red to 5,120. The new step comes from there and not from
    // the old target of 10,240: -5,120 / 4 = -1,280.
    fadeToColour(4, 0, 0, 0);
    EXPECT_EQ(fadeFramesLeft, 4);
    EXPECT_EQ(fadeSteps[9].red, -(5 * (40 * 256 / 10)) / 4);
}

TEST_F(PaletteTest, FadeToPaletteReachesEachEntrysOwnTarget) {
    buildLayerPalette();
    setPaletteAll(0, 0, 0);
    // Over 64 frames, one level of difference is a step of 4.
    fadeToPalette(64, layerPalette);
    while (fadeFramesLeft > 0) {
        stepFade();
    }
    // 64 divides every difference of whole levels exactly.
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(dac()[3 * i], layerPalette[i].red);
        EXPECT_EQ(dac()[3 * i + 1], 0);
        EXPECT_EQ(dac()[3 * i + 2], layerPalette[i].blue);
    }
}

TEST_F(PaletteTest, AFadeOfZeroFramesLandsOnTheTargetAtTheNextStep) {
    setPaletteAll(5, 6, 7);
    // A low byte of 0 counts as one frame, which avoids a division by zero and makes the step the
    // whole difference: (63 - 5) x 256 = 14,848 for red.
    fadeToColour(0x0100, 63, 0, 32); // low byte 0
    EXPECT_EQ(fadeFramesLeft, 1);
    stepFade();
    EXPECT_EQ(fadeFramesLeft, 0);
    EXPECT_EQ(currentPalette[200].red, 63 * 256);
    EXPECT_EQ(currentPalette[200].green, 0);
    EXPECT_EQ(currentPalette[200].blue, 32 * 256);
    EXPECT_EQ(dac()[3 * 200], 63);
}
