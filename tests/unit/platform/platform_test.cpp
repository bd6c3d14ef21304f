// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/frame_boundary.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/virtual_ticks.h"
#include "tests/support/recorders.h"

#include <gtest/gtest.h>

using platform::Machine;
using platform::MachineConfig;
using platform::PortAccess;

// Exercises the emulated PC's devices through their ports and calls, and compares the state or the
// log they leave. Each test builds its own objects, so nothing carries over from one to the next.
// Tests that call free functions such as idleUntilTick and inPort install their machine first,
// because those calls name no machine. Recorders and observers are attached before the action, so
// that order can be checked as well as values.
TEST(PortBus, UnownedPortsReadFFAndRecordEveryAccessInOrder) {
    Machine m;
    PortRecorder recorder(m.bus());
    EXPECT_EQ(m.bus().read(0x2F8), 0xFF);
    m.bus().write(0x2F8, 0x12); // lost
    m.bus().write(0x3C8, 7);
    const std::vector<PortAccess> expected{{PortAccess::Kind::In, 0x2F8, 0xFF},
                                           {PortAccess::Kind::Out, 0x2F8, 0x12},
                                           {PortAccess::Kind::Out, 0x3C8, 7}};
    EXPECT_EQ(recorder.log, expected);
}

// A claim owns its port range for the length of a scope, and its destructor gives the range back.
TEST(PortBus, ClaimReleasesItsPortsWhenItGoes) {
    platform::PortBus bus;
    struct Answer : platform::PortDevice {
        uint8_t readPort(uint16_t) override { return 0x42; }
        void writePort(uint16_t, uint8_t) override {}
    } device;
    {
        platform::PortClaim claim(bus, 0x300, 2, device);
        EXPECT_EQ(bus.read(0x301), 0x42);
        // The claim above covers 300h and 301h. An overlap of one port is enough to throw, even
        // for the same device.
        EXPECT_THROW(platform::PortClaim(bus, 0x301, 1, device), std::logic_error);
    }
    EXPECT_EQ(bus.read(0x301), 0xFF);
}

TEST(Vga, DacTakesIndexThenThreeLevelsAndMovesOn) {
    Machine m;
    m.bus().write(0x3C8, 254);
    // Six levels fill two entries, 254 and then 255, without a new index in between.
    for (uint8_t v : {1, 2, 3, 0xFF, 0x40, 0x3F}) {
        m.bus().write(0x3C9, v);
    }
    const auto& dac = m.vga().dac();
    EXPECT_EQ(dac[254 * 3 + 0], 1);
    EXPECT_EQ(dac[254 * 3 + 2], 3);
    // Only six bits reach the converter.
    EXPECT_EQ(dac[255 * 3 + 0], 0x3F);
    // 40h has only bit 6 set, so 40h & 3Fh leaves 0, while FFh becomes 3Fh.
    EXPECT_EQ(dac[255 * 3 + 1], 0x00);
    EXPECT_EQ(dac[255 * 3 + 2], 0x3F);
    // Reading has its own index port, 3C7h; the first read gives the first level of entry 254.
    m.bus().write(0x3C7, 254);
    EXPECT_EQ(m.bus().read(0x3C9), 1);
}

TEST(Vga, ModeSetClearsMemoryAndTellsTheObserver) {
    Machine m;
    std::vector<uint8_t> modes;
    m.vga().setModeObserver([&](uint8_t mode) { modes.push_back(mode); });
    // A value other than zero has to be there first, or the check after the mode sets would prove
    // nothing.
    m.vga().memory()[100] = 9;
    m.vga().setMode(0x13);
    m.vga().setMode(0x03);
    EXPECT_EQ(m.vga().memory()[100], 0);
    EXPECT_EQ(modes, (std::vector<uint8_t>{0x13, 0x03}));
}

TEST(Pit, DivisorSetsTheRate) {
    Machine m;
    // Before it is programmed the timer divides by 65536, one more than two bytes can express.
    EXPECT_EQ(m.pit().divisor(), 65536u);
    // 36h selects counter 0 with the low byte first, then the high byte, so AEh and 4Dh give 4DAEh
    // = 19886.
    m.bus().write(0x43, 0x36);
    m.bus().write(0x40, 0xAE);
    m.bus().write(0x40, 0x4D);
    EXPECT_EQ(m.pit().divisor(), 19886u);
    EXPECT_NEAR(m.pit().rateHz(), 60.001, 0.001);
    m.bus().write(0x43, 0x36);
    m.bus().write(0x40, 0xFF);
    m.bus().write(0x40, 0xFF);
    // 1193182 / 65535 is about 18.207, within the tolerance.
    EXPECT_NEAR(m.pit().rateHz(), 18.2, 0.01);
}

TEST(KeyboardController, CodesWaitWhileIrq1IsMaskedAndGoToTheBiosOtherwise) {
    Machine m;
    m.keyboard().keyEvent(0x39); // IRQ1 open: the BIOS takes it
    EXPECT_EQ(m.keyboard().biosConsumed(), 1u);
    // A code the BIOS took never shows at the controller's ports.
    EXPECT_EQ(m.bus().read(0x64) & 1, 0);

    // From here IRQ1 is masked, so the codes stay in the buffer until port 60h is read, the oldest
    // first.
    m.bus().write(0x21, m.bus().read(0x21) | 0x02);
    m.keyboard().keyEvent(0x39);
    m.keyboard().keyEvent(0xB9);
    EXPECT_EQ(m.bus().read(0x64) & 1, 1);
    EXPECT_EQ(m.bus().read(0x60), 0x39);
    EXPECT_EQ(m.bus().read(0x60), 0xB9);
    EXPECT_EQ(m.bus().read(0x64) & 1, 0);
}

TEST(Mpu401, PresentAcknowledgesCommandsAndPassesUartBytes) {
    Machine m;
    MidiRecorder midi;
    m.mpu().setSink(&midi);
    EXPECT_EQ(m.bus().read(0x331) & 0xC0, 0x80); // ready, nothing to read
    m.bus().write(0x331, 0xFF);
    EXPECT_EQ(m.bus().read(0x331) & 0x80, 0);
    // The acknowledge has to be read before the next command's answer can be told from it.
    EXPECT_EQ(m.bus().read(0x330), 0xFE);
    m.bus().write(0x330, 0x90); // not in UART mode yet: dropped
    m.bus().write(0x331, 0x3F);
    EXPECT_EQ(m.bus().read(0x330), 0xFE);
    m.bus().write(0x330, 0x91);
    // Only 91h arrives: the 90h sent before UART mode was not kept for later.
    EXPECT_EQ(midi.bytes, (std::vector<uint8_t>{0x91}));
}

TEST(Mpu401, AbsentStatusAlwaysHasBothBitsSet) {
    MachineConfig config;
    config.mpuPresent = false;
    Machine m(config);
    // A reset command to an absent interface brings no acknowledge, so bit 7 stays set.
    m.bus().write(0x331, 0xFF);
    EXPECT_EQ(m.bus().read(0x331) & 0xC0, 0xC0);
}

TEST(Opl2, WritesReachTheSinkAsRegisterValuePairs) {
    Machine m;
    OplRecorder opl;
    m.opl().setSink(&opl);
    m.bus().write(0x388, 0xB0);
    m.bus().write(0x389, 0x31);
    m.bus().write(0x389, 0x11);
    EXPECT_EQ(opl.writes, (std::vector<OplWrite>{{0xB0, 0x31}, {0xB0, 0x11}}));
    // The register copy keeps the last value, while the sink saw both.
    EXPECT_EQ(m.opl().registers()[0xB0], 0x11);
}

TEST(Dos, BlocksComeFromTheConfiguredPoolWithDosErrorCodes) {
    Machine m(MachineConfig{128, true});
    uint16_t a = 0, b = 0, c = 0;
    EXPECT_EQ(m.dos().allocate(4096, a), 0);
    EXPECT_EQ(m.dos().allocate(4096, b), 0);
    // The pool is 128 KB, or 8192 paragraphs of 16 bytes, and the two blocks above have used it
    // up.
    EXPECT_EQ(m.dos().allocate(4096, c), platform::Dos::ERROR_INSUFFICIENT_MEMORY);
    EXPECT_EQ(b - a, 4096);
    EXPECT_EQ(m.dos().release(a), 0);
    // The segment no longer names a block, so a second release is refused.
    EXPECT_EQ(m.dos().release(a), platform::Dos::ERROR_INVALID_BLOCK);
    EXPECT_EQ(m.dos().allocate(4096, c), 0);
    EXPECT_EQ(c, a); // first fit reuses the hole
    EXPECT_EQ(m.dos().allocationRequests(), 4u);
}

TEST(Heap, LargestFreeBlockIsWhatOnePieceCanStillHave) {
    platform::Heap heap(32000);
    EXPECT_EQ(heap.largestFree(), 32000u);
    void* index = heap.allocate(1024);
    void* data = heap.allocate(30974);
    ASSERT_NE(index, nullptr);
    ASSERT_NE(data, nullptr);
    // The two bytes left cannot start on a boundary: nothing more fits.
    EXPECT_EQ(heap.largestFree(), 0u);
    EXPECT_EQ(heap.allocate(1), nullptr);
    // The blocks are released from the last to the first, and each release makes the largest piece
    // grow.
    heap.release(data);
    EXPECT_EQ(heap.largestFree(), 30976u);
    heap.release(index);
    // The two free pieces merge: 1024 + 30976 = 32000. Left apart, they would give 30976 here.
    EXPECT_EQ(heap.largestFree(), 32000u);
}

TEST(Heap, BlocksStartOnFourByteBoundaries) {
    platform::Heap heap(100);
    auto* odd = static_cast<uint8_t*>(heap.allocate(7));
    auto* next = static_cast<uint8_t*>(heap.allocate(4));
    // The block of 7 bytes is followed by one byte of padding.
    EXPECT_EQ(next - odd, 8);
    EXPECT_EQ(heap.largestFree(), 88u);
}

TEST(Machine, BiosTimerRoutineCountsTimeAndAcknowledges) {
    Machine m;
    platform::InstalledMachine installed(m);
    m.timerInterrupt();
    m.timerInterrupt();
    EXPECT_EQ(m.biosTimeOfDay(), 2u);
    // Each tick is acknowledged once, so this count keeps step with the time of day.
    EXPECT_EQ(m.pic().endOfInterrupts(), 2u);
}

TEST(Machine, MaskedTimerDeliversNothing) {
    Machine m;
    platform::InstalledMachine installed(m);
    m.bus().write(0x21, 0x01);
    m.timerInterrupt();
    EXPECT_EQ(m.timerInterrupts(), 0u);
}

TEST(VirtualTicks, FrameStartsAtFirstIdleAndAfterEachKeyboardPoll) {
    Machine m;
    platform::InstalledMachine installed(m);
    platform::VirtualTicks ticks(m);
    std::vector<uint32_t> frames;
    ticks.setFrameObserver([&](uint32_t f) { frames.push_back(f); });
    // The first idle starts frame 0 and the second starts none. The read of port 64h lets the
    // third start frame 1, and the fourth again starts none.
    idleUntilTick();
    idleUntilTick();
    inPort(0x64);
    idleUntilTick();
    idleUntilTick();
    EXPECT_EQ(frames, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(ticks.ticks(), 4u);
    // Four ticks have already passed, so the next idle meets the limit and throws.
    ticks.setTickLimit(4);
    EXPECT_THROW(idleUntilTick(), std::runtime_error);
}

TEST(FrameBoundary, PollsBetweenIdlesBeginOneFrameAndNoWatcherTakesThemFromAnother) {
    Machine m;
    platform::FrameBoundary first(m.keyboard());
    EXPECT_TRUE(first.beginsFrame()); // the first idle of the run
    EXPECT_FALSE(first.beginsFrame());
    m.bus().read(0x64);
    m.bus().read(0x64);
    // Two polls since the last call still make one frame, and asking uses them up.
    EXPECT_TRUE(first.beginsFrame());
    EXPECT_FALSE(first.beginsFrame());
    m.bus().read(0x60); // the data port is no poll
    EXPECT_FALSE(first.beginsFrame());

    platform::FrameBoundary second(m.keyboard());
    EXPECT_TRUE(second.beginsFrame());
    m.bus().read(0x64);
    // The first watcher's answer does not use up the poll for the second.
    EXPECT_TRUE(first.beginsFrame());
    EXPECT_TRUE(second.beginsFrame());
    EXPECT_FALSE(second.beginsFrame());
}

TEST(InterruptFlag, SecondDisableOnOneThreadIsHarmlessAndOneEnableGivesItBack) {
    platform::InterruptFlag flag;
    flag.disable();
    flag.disable();
    EXPECT_TRUE(flag.disabledOnThisThread());
    // A nested count would still be at one here; the flag is simply on again.
    flag.enable();
    EXPECT_FALSE(flag.disabledOnThisThread());
}

TEST(Files, ProvidedFileShadowsTheDiskAndReadsInPieces) {
    platform::Files files;
    files.provide("8x8.fnt", {1, 2, 3, 4, 5});
    const int h = files.open("8x8.fnt");
    ASSERT_GE(h, 0);
    EXPECT_EQ(files.length(h), 5u);
    uint8_t buffer[4] = {};
    EXPECT_EQ(files.read(h, buffer, 3), 3);
    EXPECT_EQ(buffer[2], 3);
    // The read position has moved past three bytes, so 2 of the 4 asked for are left: the values 4
    // and 5.
    EXPECT_EQ(files.read(h, buffer, 4), 2);
    EXPECT_EQ(buffer[1], 5);
    files.close(h);
    EXPECT_EQ(files.openCount(), 0u);
    // Failure is -1, which is why the handle above is checked to be at least 0.
    EXPECT_EQ(files.open("no-such-file"), -1);
}
