// The show's one pseudo-random generator: 16-bit, fixed start, never reseeded,
// so every run draws the same sequence.
#pragma once

#include <cstdint>

// The next value of the sequence.
uint16_t random16();

// Back to the start state, as at program start.
void resetRandom();
