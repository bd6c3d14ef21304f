// SPDX-License-Identifier: GPL-2.0-or-later
#include "clock/frame_clock.h"
#include "platform/pc.h"
#include "show/show.h"
#include "tests/support/font_fixture.h"
#include "tests/support/recorders.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <algorithm>

using platform::PortAccess;

namespace {

// Looks for run as an unbroken block in log, starting at index at. On success at moves just past
// the block, so a chain of calls checks order while allowing other accesses between blocks: three
// entries found at index 5 leave at = 8. On failure at keeps its value.
bool contains(const std::vector<PortAccess>& log, const std::vector<PortAccess>& run,
              std::size_t& at) {
    auto found = std::search(log.begin() + static_cast<std::ptrdiff_t>(at), log.end(), run.begin(),
                             run.end());
    if (found == log.end()) {
        return false;
    }
    at = static_cast<std::size_t>(found - log.begin()) + run.size();
    return true;
}

constexpr auto In = PortAccess::Kind::In;
constexpr auto Out = PortAccess::Kind::Out;

} // namespace

TEST(ShowMain, WithoutFontPrintsNotFoundAndNeverLeavesTextMode) {
    TempDir dir;
    TestPc pc;
    std::vector<uint8_t> modes;
    pc.machine.vga().setModeObserver([&](uint8_t m) { modes.push_back(m); });
    EXPECT_EQ(showMain(), EXIT_NO_FONT);
    EXPECT_EQ(pc.lines, (std::vector<std::string>{"Font file not found"}));
    EXPECT_TRUE(modes.empty());
    // The font is dealt with before any layer memory is requested.
    EXPECT_EQ(pc.machine.dos().allocationRequests(), 0u);
}

TEST(ShowMain, DamagedFontEndsOnTheFontExitCodeWithItsOwnLine) {
    TempDir dir;
    std::vector<uint8_t> bytes = smallFont();
    // One byte short is enough to count as damaged. The exit code is the same as for a missing
    // font, so only the printed line tells the two apart.
    bytes.resize(bytes.size() - 1);
    dir.write("8x8.fnt", bytes);
    TestPc pc;
    EXPECT_EQ(showMain(), EXIT_NO_FONT);
    EXPECT_EQ(pc.lines, (std::vector<std::string>{"Font file damaged"}));
}

TEST(ShowMain, TooLittleMemoryMakesAllThreeRequestsAndKeepsTextMode) {
    struct Case {
        uint32_t dosMemoryKiB;
        std::size_t blocksGranted; // each layer is one 64 KiB block
    };
    // Whichever request fails first, the ones after it are still made.
    const Case cases[] = {{0, 0}, {64, 1}, {128, 2}, {191, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dosMemoryKiB) + " KiB");
        TempDir dir;
        dir.write("8x8.fnt", smallFont());
        TestPc pc(platform::MachineConfig{c.dosMemoryKiB, true});
        std::vector<uint8_t> modes;
        pc.machine.vga().setModeObserver([&](uint8_t m) { modes.push_back(m); });
        EXPECT_EQ(showMain(), EXIT_NO_MEMORY);
        EXPECT_EQ(pc.lines, (std::vector<std::string>{"Bad luck! Not enough memory."}));
        EXPECT_EQ(pc.machine.dos().allocationRequests(), 3u);
        // Nothing is released on this path: the font and the granted blocks stay.
        EXPECT_EQ(pc.machine.dos().blocksInUse(), c.blocksGranted);
        EXPECT_EQ(pc.machine.heap().blocksInUse(), 2u);
        EXPECT_TRUE(modes.empty());
    }
}

TEST(ShowMain, StartsUpAndShutsDownInOrderLeavingThePcAsItWas) {
    TempDir dir;
    dir.write("8x8.fnt", smallFont());
    TestPc pc;
    const uint8_t maskBefore = pc.machine.pic().mask();
    // Attached before showMain, so the log covers startup as well as shutdown.
    PortRecorder recorder(pc.machine.bus());
    std::vector<uint8_t> modes;
    pc.machine.vga().setModeObserver([&](uint8_t m) { modes.push_back(m); });

    EXPECT_EQ(showMain(), EXIT_SHOW_DONE);
    EXPECT_TRUE(pc.lines.empty());
    // Graphics mode is set once and text mode once, with no other mode change between.
    EXPECT_EQ(modes, (std::vector<uint8_t>{0x13, 0x03}));

    const auto& log = recorder.log;
    // Shared by the four searches below, which therefore must stay in the order of the events.
    std::size_t at = 0;
    // Timer to 60 Hz, then the keyboard interrupt masked.
    EXPECT_TRUE(contains(log, {{Out, 0x43, 0x36}, {Out, 0x40, 0xAE}, {Out, 0x40, 0x4D}}, at));
    // Bit 1 of the mask register is the keyboard's line; the other bits are written back as read.
    EXPECT_TRUE(contains(log, {{In, 0x21, maskBefore}, {Out, 0x21, uint8_t(maskBefore | 2)}}, at));
    // Shutdown: keyboard interrupt back first, then the timer.
    EXPECT_TRUE(contains(log, {{In, 0x21, uint8_t(maskBefore | 2)}, {Out, 0x21, maskBefore}}, at));
    // Begins with the same control byte as the startup block, so only the moved index keeps the
    // two apart.
    EXPECT_TRUE(contains(log, {{Out, 0x43, 0x36}, {Out, 0x40, 0xFF}, {Out, 0x40, 0xFF}}, at));

    EXPECT_EQ(pc.machine.pic().mask(), maskBefore);
    EXPECT_EQ(pc.machine.pit().divisor(), 65535u);
    EXPECT_EQ(dosGetVector(8), &platform::Machine::biosTimerRoutine);
    EXPECT_EQ(pc.machine.dos().blocksInUse(), 0u);
    // Unlike the exit for too little memory, a finished show gives back the font's heap blocks as
    // well as the layers.
    EXPECT_EQ(pc.machine.heap().blocksInUse(), 0u);
    EXPECT_EQ(pc.machine.vga().mode(), 0x03);
}
