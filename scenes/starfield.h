// SPDX-License-Identifier: GPL-2.0-or-later
// The background behind every scene: dim stars and faint clouds of dust,
// drawn from the random generator into textLayer and copied to backLayer.
#pragma once

// Leaves the same picture, every byte 0..15, in all 65,536 bytes of
// textLayer and backLayer, and DrawTarget at VideoPage.
void drawStarfield();
