// SPDX-License-Identifier: GPL-2.0-or-later
// The live stand-in's window as the window tests see it: its title, the
// colour of its top half, and the wait until that picture is on screen.
#pragma once

#include "tests/support/child_process.h"
#include "tests/support/x_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

constexpr const char* STANDIN_TITLE = "Folded Realm!";
constexpr Rgb STANDIN_TOP_COLOUR{255, 0, 0};

// The stand-in's window once its picture is on screen, or 0 if the child
// ended or 30 s went by first.
inline Window waitForStandinPicture(XClient& client, ChildProcess& child) {
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < until && child.running()) {
        if (Window w = client.findWindow(STANDIN_TITLE)) {
            int width = 0, height = 0;
            if (client.size(w, width, height) &&
                client.pixel(w, width / 2, height / 4) == STANDIN_TOP_COLOUR) {
                return w;
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    return 0;
}

// A test with an X server of its own and a client connected to it; skipped
// where Xvfb is not installed.
class PrivateDisplayTest : public ::testing::Test {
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

    std::unique_ptr<Xvfb> xvfb_;
    std::unique_ptr<XClient> client_;
};
