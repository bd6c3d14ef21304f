// SPDX-License-Identifier: GPL-2.0-or-later
// The live stand-in (live_stand_in.cpp) as the live host's window tests run
// it: on an X server of the test's own, with SDL's dummy sound and a scratch
// folder for its home and its output; and what they look for: its title,
// its colours and the wait until its picture is on screen.
#pragma once

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

constexpr const char* STAND_IN_TITLE = "Folded Realm!";
// Its top half is DAC (63, 0, 0) and its bottom rows (32, 63, 0), as the
// screen shows them.
constexpr Rgb STAND_IN_TOP{255, 0, 0};
constexpr Rgb STAND_IN_BOTTOM{130, 255, 0};

// One way the live host may present its picture: SDL's render driver (none:
// the window's own surface) and how many levels the screen may differ from
// the picture the processor draws.
struct Presenting {
    const char* name;
    std::optional<std::string> renderer;
    int tolerance = 0;
};

inline void PrintTo(const Presenting& p, std::ostream* os) {
    *os << p.name;
}

// A test with an X server of its own and a client connected to it, that
// starts the stand-in there; skipped where Xvfb is not installed.
class LiveStandInTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Xvfb::installed()) {
            GTEST_SKIP() << "Xvfb is not installed (make test installs it)";
        }
        xvfb_ = std::make_unique<Xvfb>();
        ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start";
        client_ = std::make_unique<XClient>(xvfb_->display());
        ASSERT_TRUE(client_->connected());
    }

    // The stand-in with args, environment on top of the test's own (the
    // private display, no frame limit, no timing figures); a shell prefix,
    // when given, runs before it in the same process.
    std::unique_ptr<ChildProcess> start(std::vector<std::string> args,
                                        const Environment& environment = {},
                                        const std::string& prefix = "") {
        args.insert(args.begin(), LIVE_STAND_IN);
        if (!prefix.empty()) {
            args.insert(args.begin(), {"/bin/sh", "-c", prefix + "; exec \"$0\" \"$@\""});
        }
        Environment all{{"DISPLAY", xvfb_->display()},
                        {"WAYLAND_DISPLAY", std::nullopt},
                        {"SDL_VIDEODRIVER", std::nullopt},
                        {"SDL_RENDER_DRIVER", std::nullopt},
                        {"SDL_AUDIODRIVER", "dummy"},
                        {"LIVE_STAND_IN_FRAMES", std::nullopt},
                        {"SHOW_TIMING", std::nullopt},
                        {"HOME", dir_.path().string()},
                        {"XDG_CONFIG_HOME", (dir_.path() / "config").string()},
                        {"XDG_PICTURES_DIR", std::nullopt}};
        for (const auto& [name, value] : environment) {
            all[name] = value;
        }
        started_ = std::chrono::steady_clock::now();
        return std::make_unique<ChildProcess>(args, all, (dir_.path() / "output.txt").string());
    }

    double secondsSinceStart() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    }

    // The stand-in's window once the middle of its top half shows a colour
    // that top accepts (by default exactly the stand-in's), or 0 if the
    // child ended or 30 s went by first.
    Window waitForPicture(
        ChildProcess& child, const std::function<bool(const Rgb&)>& top = [](const Rgb& c) {
            return c == STAND_IN_TOP;
        }) {
        using namespace std::chrono_literals;
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < until && child.running()) {
            if (Window w = client_->findWindow(STAND_IN_TITLE)) {
                int width = 0, height = 0;
                if (client_->size(w, width, height)) {
                    const std::optional<Rgb> p = client_->pixel(w, width / 2, height / 4);
                    if (p && top(*p)) {
                        return w;
                    }
                }
            }
            std::this_thread::sleep_for(20ms);
        }
        return 0;
    }

    std::unique_ptr<Xvfb> xvfb_;
    std::unique_ptr<XClient> client_;
    TempDir dir_;
    std::chrono::steady_clock::time_point started_;
};
