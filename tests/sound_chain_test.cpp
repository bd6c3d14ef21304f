// SPDX-License-Identifier: GPL-2.0-or-later
// The one path the PC's music devices feed: the MIDI stream cut once, the
// reset mended, the same whole messages for the synthesizer's input and the
// host's listener; every chip write to the emulator's input and the listener.
#include "host/sound/sound_chain.h"
#include "tests/support/recorders.h"

#include <gtest/gtest.h>

using namespace host;

TEST(SoundChain, EveryListenerTakesTheSameWholeMessagesAndWritesFromOneCut) {
    app::Options options;
    std::string error;
    auto chain = sound::SoundChain::open(options, 48000, error);
    ASSERT_TRUE(chain) << error;
    OplRecorder fmInput, vgm;
    MessageRecorder synthInput, file;
    chain->routeSources(&fmInput, &synthInput);
    chain->setListeners(&vgm, &file);

    for (uint8_t b : {0x90, 60, 0x7F, 61, 0x7F}) { // the second in running status
        chain->midiInput().midiByte(b);
    }
    EXPECT_EQ(chain->sounding().count(), 2u);
    chain->midiInput().midiByte(0xFF);
    using Messages = std::vector<std::vector<uint8_t>>;
    const Messages expected = {
        {0x90, 60, 0x7F}, {0x90, 61, 0x7F}, {0x80, 60, 0x7F}, {0x80, 61, 0x7F}, {0xFF}};
    EXPECT_EQ(file.messages, expected);
    EXPECT_EQ(synthInput.messages, expected);
    EXPECT_EQ(chain->sounding().count(), 0u);

    chain->oplInput().oplWrite(0xA0, 0x41);
    EXPECT_EQ(fmInput.writes, (std::vector<OplWrite>{{0xA0, 0x41}}));
    EXPECT_EQ(vgm.writes, fmInput.writes);

    // Without listeners or routed sources nothing is lost on the way.
    chain->setListeners(nullptr, nullptr);
    chain->routeSources(nullptr, nullptr);
    chain->oplInput().oplWrite(0xB0, 0x32);
    chain->midiInput().midiByte(0xC0);
    chain->midiInput().midiByte(5);
    EXPECT_EQ(vgm.writes.size(), 1u);
    EXPECT_EQ(file.messages.size(), expected.size());
}
