// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/music.h"

#include "music/instruments.h"
#include "music/mpu.h"
#include "music/opl.h"
#include "music/sequencer.h"

// Passes each reset on to the parts: musicReset writes to the hardware, forgetMusicState only to
// memory.
void musicReset() {
    oplResetRegisters();
    mpuReset();
}

void forgetMusicState() {
    resetOplState();
    resetMpuState();
    resetInstrumentState();
    resetSequencerState();
}
