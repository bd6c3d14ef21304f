// SPDX-License-Identifier: GPL-2.0-or-later
// The show started up as far as its first scene, by its own start-up, so
// that one scene can run alone; the show's own shutdown undoes it.
#pragma once

#include "show/start_up.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pc.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

struct StartedShow {
    explicit StartedShow(const std::vector<uint8_t>& fontBytes) {
        dir.write(FONT_FILE_NAME, fontBytes);
        pc.ticks.setTickLimit(20000);
        if (startUp() != EXIT_SHOW_DONE) {
            throw std::runtime_error("the show did not start");
        }
    }
    ~StartedShow() { shutDown(); }
    StartedShow(const StartedShow&) = delete;
    StartedShow& operator=(const StartedShow&) = delete;

    TempDir dir;
    TestPc pc;
};
