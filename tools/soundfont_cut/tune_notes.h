// SPDX-License-Identifier: GPL-2.0-or-later
// The notes the show's tune sends as MIDI, program by program: the tune
// played from its start through the show's own player for longer than any
// run of the show lasts (several passes, the loop included).
#pragma once

#include "tools/soundfont_cut/soundfont_cut.h"

PlayedNotes tuneNotes();
