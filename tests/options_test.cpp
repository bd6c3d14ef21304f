/*
 * Feeds argument lists to parseCommandLine and checks either the Options it fills in or the error
 * text it leaves. Each case starts from a fresh Options and goes through the parse helper, which
 * puts a program name in front, so the tests list just what a user would type after it. Error
 * texts are matched by a fragment, which leaves the rest of the wording free to change.
 */
#include "host/options.h"

#include <gtest/gtest.h>

namespace {

bool parse(std::vector<const char*> args, Options& options, std::string& error) {
    // args is the helper's own copy, so the insert leaves the caller's list as it was.
    args.insert(args.begin(), "show");
    return parseCommandLine(static_cast<int>(args.size()), args.data(), options, error);
}

} // namespace

TEST(CommandLine, DefaultsAreTheLiveShowExactlyAsItIs) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse({}, o, error));
    EXPECT_TRUE(o.captureDir.empty());
    EXPECT_EQ(o.dosMemoryKiB, 640u);
    EXPECT_FALSE(o.noMidiDevice);
    // Zero can stand for "no scale given", because an explicit --scale 0 is refused further down.
    EXPECT_EQ(o.scale, 0);
}

TEST(CommandLine, CaptureWithKeysAndOutputs) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse({"--capture", "out", "--keys", "0:39,120:B9,5:1", "--no-audio", "--png",
                       "--video", "show.mp4", "--dos-memory", "128", "--no-midi-device"},
                      o, error))
        << error;
    EXPECT_EQ(o.captureDir, "out");
    // The part before the colon is decimal, the part after it hexadecimal: 120:B9 gives {120,
    // 0xB9}. Items keep the order they were typed in, so 5 stays behind 120.
    EXPECT_EQ(o.keys, (std::vector<ScriptedKey>{{0, 0x39}, {120, 0xB9}, {5, 0x01}}));
    EXPECT_TRUE(o.noAudio);
    EXPECT_TRUE(o.png);
    EXPECT_EQ(o.videoFile, "show.mp4");
    EXPECT_EQ(o.dosMemoryKiB, 128u);
    EXPECT_TRUE(o.noMidiDevice);
}

TEST(CommandLine, BadInputNamesWhatIsWrong) {
    const std::vector<std::pair<std::vector<const char*>, std::string>> cases{
        {{"--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"--capture"}, "needs a value"},
        {{"--capture", "d", "--keys", "12:zz"}, "\"12:zz\""},
        {{"--capture", "d", "--keys", "1:39,x"}, "\"x\""},
        {{"--capture", "d", "--keys", "1:100"}, "\"1:100\""},
        {{"--capture", "d", "--keys", "-1:39"}, "\"-1:39\""},
        {{"--capture", "d", "--keys", "1:39,"}, "trailing comma"},
        {{"--dos-memory", "0"}, "--dos-memory"},
        {{"--dos-memory", "lots"}, "\"lots\""},
        {{"--scale", "0"}, "--scale"},
        {{"--keys", "1:39"}, "go with --capture"},
        {{"--capture", "d", "--fullscreen"}, "not --capture"},
    };
    for (const auto& [args, message] : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(parse(args, o, error)) << args[0];
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}
