// SPDX-License-Identifier: GPL-2.0-or-later
#include "clock/frame_clock.h"
#include "platform/pc.h"
#include "show/timer.h"
#include "tests/support/recorders.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

using platform::PortAccess;

namespace {

// Drives the show's timer and frame wait on a virtual machine and checks them from outside,
// through the port log, the interrupt counters and the global flags. A test calls installTimer
// first; those that feed keys also mask the keyboard interrupt, so that bytes stay queued until
// waitFrame polls them. Ticks come either from direct timerInterrupt calls or from pc.ticks, which
// delivers them when waitFrame waits. Each test gets its own TestPc, which resets the show's
// state.
class FrameClockTest : public ::testing::Test {
  protected:
    TestPc pc;
};

// Keeps the order of the log and leaves out reads, so a read of the same port does not upset the
// counts.
std::vector<PortAccess> outs(const std::vector<PortAccess>& log, uint16_t port) {
    std::vector<PortAccess> found;
    for (const PortAccess& a : log) {
        if (a.port == port && a.kind == PortAccess::Kind::Out) {
            found.push_back(a);
        }
    }
    return found;
}

} // namespace

TEST_F(FrameClockTest, InstallProgramsTheTimerAndChainsEveryThirdTick) {
    PortRecorder recorder(pc.machine.bus());
    installTimer();
    EXPECT_EQ(pc.machine.pit().divisor(), SHOW_TIMER_DIVISOR);
    EXPECT_EQ(recorder.log.size(), 3u);
    EXPECT_EQ(recorder.log[0], (PortAccess{PortAccess::Kind::Out, 0x43, 0x36}));
    // The divisor 4DAEh (19,886) goes out low byte first.
    EXPECT_EQ(recorder.log[1], (PortAccess{PortAccess::Kind::Out, 0x40, 0xAE}));
    EXPECT_EQ(recorder.log[2], (PortAccess{PortAccess::Kind::Out, 0x40, 0x4D}));
    EXPECT_EQ(previousTimerHandler, &platform::Machine::biosTimerRoutine);

    std::vector<uint32_t> chainedOn;
    for (uint32_t tick = 1; tick <= 10; ++tick) {
        // The BIOS time of day moves only when the BIOS routine runs, so a change shows that this
        // tick was chained.
        const uint32_t before = pc.machine.biosTimeOfDay();
        pc.machine.timerInterrupt();
        if (pc.machine.biosTimeOfDay() != before) {
            chainedOn.push_back(tick);
        }
    }
    EXPECT_EQ(chainedOn, (std::vector<uint32_t>{3, 6, 9}));
    // Every tick is acknowledged exactly once, by the handler or the BIOS.
    EXPECT_EQ(pc.machine.pic().endOfInterrupts(), 10u);
    EXPECT_EQ(tickCount.load(), 10);
}

TEST_F(FrameClockTest, RemoveRestoresDivisorAndVector) {
    installTimer();
    // Made after installTimer, so the log holds only the writes of the removal: the two divisor
    // bytes on port 40h.
    PortRecorder recorder(pc.machine.bus());
    removeTimer();
    EXPECT_EQ(pc.machine.pit().divisor(), 65535u);
    EXPECT_EQ(outs(recorder.log, 0x40).size(), 2u);
    EXPECT_EQ(dosGetVector(8), &platform::Machine::biosTimerRoutine);
    EXPECT_FALSE(pc.machine.interruptFlag().disabledOnThisThread());
}

TEST_F(FrameClockTest, WaitFrameTakesTwoTicksAndPollsOnce) {
    installTimer();
    outPort(0x21, inPort(0x21) | 0x02);
    waitFrame();
    EXPECT_EQ(pc.ticks.ticks(), 2u);
    EXPECT_EQ(quitRequested, 0);
    EXPECT_EQ(skipRequested, 0);

    // Ticks that came while drawing satisfy the first wait; the surplus is dropped.
    pc.machine.timerInterrupt();
    pc.machine.timerInterrupt();
    pc.machine.timerInterrupt();
    waitFrame();
    // The three direct interrupts are not in this count. They met the first wait, and one more
    // tick was delivered for the second: 2 + 1 = 3. Had the surplus been kept, the count would
    // still be 2.
    EXPECT_EQ(pc.ticks.ticks(), 3u);
}

TEST_F(FrameClockTest, KeyEventsSetTheFlagsOneBytePerFrameWithAcknowledge) {
    installTimer();
    outPort(0x21, inPort(0x21) | 0x02);
    pc.machine.keyboard().keyEvent(0x39);
    pc.machine.keyboard().keyEvent(0x01);
    PortRecorder recorder(pc.machine.bus());
    waitFrame();
    // Space was queued first and is the one byte this frame takes; Esc is still waiting, so
    // quitRequested stays 0.
    EXPECT_EQ(skipRequested, 1);
    EXPECT_EQ(quitRequested, 0);
    const auto acks = outs(recorder.log, 0x61);
    ASSERT_EQ(acks.size(), 2u);
    // The acknowledge is a pulse on bit 7 of port 61h: set, then cleared, in that order.
    EXPECT_EQ(acks[0].value & 0x80, 0x80);
    EXPECT_EQ(acks[1].value & 0x80, 0x00);

    // Cleared by hand so that the next frame shows Esc asking for a skip as well as a quit.
    skipRequested = 0;
    waitFrame();
    EXPECT_EQ(quitRequested, 1);
    EXPECT_EQ(skipRequested, 1);
    waitFrame(); // nothing left: the flags keep their values
    EXPECT_EQ(quitRequested, 1);
    EXPECT_EQ(pc.machine.keyboard().pending(), 0u);
}

TEST_F(FrameClockTest, OnlyEscPressedQuitsEveryByteSkips) {
    struct Case {
        const char* key;
        uint8_t code;
        bool quits;
    };
    // The byte is not interpreted beyond Esc's make code: its release, an
    // extended key's E0h prefix and any other byte only ask for a skip.
    const Case cases[] = {
        {"Esc pressed", 0x01, true},          {"Esc released", 0x81, false},
        {"extended key prefix", 0xE0, false}, {"Space pressed", 0x39, false},
        {"Space released", 0xB9, false},      {"Ctrl pressed", 0x1D, false},
    };
    installTimer();
    outPort(0x21, inPort(0x21) | 0x02);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // waitFrame does not clear the flags, so a value left from the case before would hide a
        // failure.
        quitRequested = 0;
        skipRequested = 0;
        pc.machine.keyboard().keyEvent(c.code);
        waitFrame();
        EXPECT_EQ(skipRequested, 1);
        EXPECT_EQ(quitRequested, c.quits ? 1 : 0);
        EXPECT_EQ(pc.machine.keyboard().pending(), 0u);
    }
}
