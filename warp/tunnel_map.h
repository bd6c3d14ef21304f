// SPDX-License-Identifier: GPL-2.0-or-later
// A polar mapping for the grid warp: texture x follows the angle around the
// screen centre, texture y the distance from it or a depth that grows
// towards it.
#pragma once

// Overwrites every point of warpGrid; useDistance picks the distance
// (scaled by distanceScale) over the depth for texture y.
void buildTunnelMap(bool useDistance, double distanceScale);
