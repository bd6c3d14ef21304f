// SPDX-License-Identifier: GPL-2.0-or-later
#include "raster/random.h"

// Holds the generator's state; zeroing both words restarts random16's sequence.
RandomState randomState{0, 0};

void resetRandom() {
    randomState = RandomState{0, 0};
}
