// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/progress_bar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace host;

namespace {

// Draws the bar into a temporary file and checks the text a terminal would be left showing. Each
// test owns the stream through a closing pointer declared before the bar, so the bar is destroyed
// while its stream is still open. The whole stream is read back by contents, and shownLines cuts
// it down to the final redraw of each finished line.
struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string contents(std::FILE* f) {
    std::rewind(f);
    std::string text;
    // Reading on to EOF matters: C lets a stream go from reading back to writing without a seek
    // only there, and one test draws again after a read. The int keeps a 0xFF byte apart from EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) {
        text += static_cast<char>(c);
    }
    return text;
}

// The last redraw of each line: what the terminal is left showing.
std::vector<std::string> shownLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only text ended by a newline counts, so a bar still open on its line yields nothing.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        // Without a carriage return rfind gives npos, and npos + 1 wraps to 0, which keeps the
        // whole line.
        lines.push_back(line.substr(line.rfind('\r') + 1));
    }
    return lines;
}

} // namespace

TEST(ProgressBar, EachPhaseHasItsOwnLineAndItsOwnMeasure) {
    std::unique_ptr<std::FILE, Closer> out(std::tmpfile());
    {
        capture::ProgressBar bar(true, out.get());
        bar.show(1, 0.03, false);
        bar.show(3387 / 2, 56.0, false); // not drawn: too soon after the first
        bar.show(3387, 113.0, true);
        bar.audio(24000, 96000, true);
        bar.audio(96000, 96000, true);
        bar.video(10, 40, true);
        bar.video(40, 40, true);
    }
    const std::vector<std::string> lines = shownLines(contents(out.get()));
    ASSERT_EQ(lines.size(), 3u) << contents(out.get());
    EXPECT_TRUE(lines[0].starts_with("show   [##############################] 100%  frame 3387, "
                                     "113.0 s of show"))
        << lines[0];
    EXPECT_TRUE(lines[1].starts_with("audio  [##############################] 100%  2.0 s of "
                                     "2.0 s rendered"))
        << lines[1];
    EXPECT_TRUE(
        lines[2].starts_with("video  [##############################] 100%  frame 40 of 40"))
        << lines[2];
}

TEST(ProgressBar, TheShowsBarFollowsItsFramesAndFillsWhenItEndsEarly) {
    std::unique_ptr<std::FILE, Closer> out(std::tmpfile());
    capture::ProgressBar bar(true, out.get());
    // 3387 / 4 is 846 in integers, 24.98% of 3387, so the expected 25% needs rounding, not
    // truncation.
    bar.show(3387 / 4, 20.0, false);
    EXPECT_NE(contents(out.get()).find(" 25%  frame 846, 20.0 s of show"), std::string::npos)
        << contents(out.get());
    // 900 of 3387 frames is only about 27%; the true flag is what fills the bar.
    bar.show(900, 30.0, true); // Esc: the phase is done
    // The line must be ended before shownLines reads it, or back() would be called on an empty
    // vector.
    bar.finish();
    EXPECT_NE(shownLines(contents(out.get())).back().find("100%  frame 900"), std::string::npos)
        << contents(out.get());
}

TEST(ProgressBar, DisabledDrawsNothing) {
    std::unique_ptr<std::FILE, Closer> out(std::tmpfile());
    {
        capture::ProgressBar bar(false, out.get());
        bar.show(5, 1.0, true);
        bar.audio(1, 2, true);
        bar.video(1, 2, true);
    }
    EXPECT_EQ(contents(out.get()), "");
}
