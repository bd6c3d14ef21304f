// SPDX-License-Identifier: GPL-2.0-or-later
// Sines and cosines of whole degrees as Fixed values, built once.
#pragma once

#include "raster/fixed.h"

struct AngleEntry {
    Fixed sine;
    Fixed cosine;
};

using AngleTable = AngleEntry[360];

extern AngleTable angleTable;

// Fills all 360 entries: trunc(sin(i degrees) * 65536), and the cosine.
void buildAngleTable();
