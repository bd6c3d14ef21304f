// SPDX-License-Identifier: GPL-2.0-or-later
// The video's frame sampling: which capture frame each video frame shows,
// and how many video frames a sound's length makes.
#include "host/capture/video/video_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace host;

TEST(VideoEncoder, EachVideoFrameShowsTheCaptureFrameOnScreenAtItsTime) {
    // Video frame k is at k/30 s = k x 2.0000335 ticks.
    struct Case {
        std::vector<uint64_t> frameTicks;
        uint64_t videoFrame;
        int64_t shown;
    };
    const std::vector<Case> cases = {
        {{0, 2, 4, 6}, 0, 0},
        {{0, 2, 4, 6}, 2, 2},
        {{0, 2, 4, 6}, 9, 3},
        {{0, 5, 6}, 1, 0},
        {{0, 5, 6}, 2, 0},
        {{0, 5, 6}, 3, 2},
        {{3}, 1, -1},
        {{3}, 2, 0},
        {{}, 0, -1},
        // The show's 30.0005 frames a second run ahead of the video's 30 by
        // one frame in half an hour: frame 54,235 gets no video frame.
        {{0, 108468, 108470, 108472}, 54234, 1},
        {{0, 108468, 108470, 108472}, 54235, 3},
    };
    for (const Case& c : cases) {
        capture::VideoEncoder::FrameTimes times; // in periods of the timer's clock
        for (const uint64_t tick : c.frameTicks) {
            times.push_back(tick * 19886);
        }
        EXPECT_EQ(capture::VideoEncoder::captureFrameAt(c.videoFrame, times), c.shown)
            << "video frame " << c.videoFrame;
    }
    EXPECT_EQ(capture::VideoEncoder::videoFrames(0), 0u);
    EXPECT_EQ(capture::VideoEncoder::videoFrames(1), 1u);
    EXPECT_EQ(capture::VideoEncoder::videoFrames(1600), 1u);
    EXPECT_EQ(capture::VideoEncoder::videoFrames(1601), 2u);
}
