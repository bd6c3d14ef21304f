// SPDX-License-Identifier: GPL-2.0-or-later
// Where the show's scenes begin, told from outside it while it runs in
// virtual time. Every scene first generates its starfield background, which
// takes far more draws of the random generator than any frame of a scene
// makes; so a frame whose generator state is more than a frame's few draws
// from the last frame's is the first of a scene. Frame 0 begins the first.
#pragma once

#include "raster/random.h"

#include <cstdint>

class SceneStartWatch {
  public:
    // More random draws than any scene makes in a frame, far fewer than a
    // starfield takes.
    static constexpr int DRAWS_IN_A_FRAME = 4096;

    // At each frame wait, in order: whether this frame begins a scene.
    bool frameBegins(uint32_t frame) {
        const bool begins = frame == 0 || !fewDrawsApart(last_, randomState);
        last_ = randomState;
        return begins;
    }

  private:
    // Whether the generator can go from before to after in a frame's draws.
    static bool fewDrawsApart(RandomState before, RandomState after) {
        const RandomState saved = randomState;
        randomState = before;
        bool near = false;
        for (int i = 0; i <= DRAWS_IN_A_FRAME && !near; ++i) {
            near = randomState.s1 == after.s1 && randomState.s2 == after.s2;
            random16();
        }
        randomState = saved;
        return near;
    }

    RandomState last_{};
};
