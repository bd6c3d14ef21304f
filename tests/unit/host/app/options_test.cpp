// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/command_line.h"
#include "host/app/options.h"

#include <gtest/gtest.h>

using namespace host;

namespace {

// Feeds lists of words to the command-line parser and checks the options it fills in or the error
// it reports. The helper puts a program name in front, since the parser is given the usual argc
// and argv, so a list holds just what a user would type. Accepted input is checked field by field.
// Refused input is checked by looking for a fragment of the message, so the tables here pin down
// both the limits of each value and which options go together.
bool parse(std::vector<const char*> args, app::Options& options, std::string& error) {
    args.insert(args.begin(), "show");
    // The vector has no closing null pointer as main's argv does, so the count alone marks the end
    // of the words.
    return app::parseCommandLine(static_cast<int>(args.size()), args.data(), options, error);
}

} // namespace

TEST(CommandLine, DefaultsAreTheLiveShowExactlyAsItIs) {
    app::Options o;
    std::string error;
    ASSERT_TRUE(parse({}, o, error));
    EXPECT_TRUE(o.captureDir.empty());
    EXPECT_EQ(o.dosMemoryKiB, 640u);
    EXPECT_FALSE(o.noMidiDevice);
    // --scale accepts 1 to 16, so 0 cannot come from the user and stands for no scale given.
    EXPECT_EQ(o.scale, 0);
    EXPECT_EQ(o.sound, app::Sound::Fm);
    EXPECT_TRUE(o.soundfont.empty());
    EXPECT_EQ(o.volumeFm, 1.0);
    EXPECT_EQ(o.volumeMidi, 1.0);
}

TEST(CommandLine, VolumesAreLevelsInDecibelsOrPercentOfTheAmplitude) {
    // A level in decibels becomes the gain 10^(dB/20): -6 gives 10^-0.3 = 0.501187 and 12 gives
    // 10^0.6 = 3.981072. A percentage is divided by 100, so 12.5 % is 0.125. The unit may follow a
    // space and be in lower case, and minus infinity is silence, exactly 0.
    const std::pair<const char*, double> cases[] = {
        {"0dB", 1.0},   {"-6dB", 0.501187}, {"+3dB", 1.412538}, {"-6 dB", 0.501187},
        {"-20db", 0.1}, {"12dB", 3.981072}, {"-inf dB", 0.0},   {"50%", 0.5},
        {"100%", 1.0},  {"0%", 0.0},        {"12.5 %", 0.125},  {"400%", 4.0},
    };
    for (const auto& [word, gain] : cases) {
        SCOPED_TRACE(word);
        app::Options o;
        std::string error;
        // Sound has to be "both" here: --volume-midi is refused while only the FM chip is heard,
        // and --volume-fm is refused with midi alone in a live run.
        ASSERT_TRUE(
            parse({"--sound", "both", "--volume-fm", word, "--volume-midi", word}, o, error))
            << error;
        // The gains in the table are rounded to six decimals, hence a tolerance instead of
        // equality.
        EXPECT_NEAR(o.volumeFm, gain, 1e-6);
        EXPECT_NEAR(o.volumeMidi, gain, 1e-6);
    }
    // The FM chip is written to audio.wav whatever is heard.
    app::Options o;
    std::string error;
    // Without --capture the same pair of sound and volume is an error, listed with the bad input
    // below.
    EXPECT_TRUE(parse({"--capture", "d", "--sound", "midi", "--volume-fm", "50%"}, o, error))
        << error;
}

TEST(CommandLine, SoundChoosesWhatIsHeardAndSoundfontTheMidiPartsFont) {
    const std::pair<const char*, app::Sound> cases[] = {
        {"fm", app::Sound::Fm}, {"midi", app::Sound::Midi}, {"both", app::Sound::Both}};
    for (const auto& [word, sound] : cases) {
        app::Options o;
        std::string error;
        ASSERT_TRUE(parse({"--sound", word}, o, error)) << error;
        EXPECT_EQ(o.sound, sound);
        // The FM chip alone takes no SoundFont (below, among the errors).
        if (soundHasMidi(sound)) {
            // This second call fills the same object and names --sound again. It must not count as
            // given twice, because repeats are counted within one command line only.
            ASSERT_TRUE(parse({"--sound", word, "--soundfont=gm.sf2"}, o, error)) << error;
            EXPECT_EQ(o.soundfont, "gm.sf2");
        }
    }
}

TEST(CommandLine, CaptureWithKeysAndOutputs) {
    app::Options o;
    std::string error;
    ASSERT_TRUE(parse({"--capture", "out", "--keys", "0:39,120:B9,5:1", "--no-audio", "--png",
                       "--video", "show.mp4", "--dos-memory", "128", "--no-midi-device"},
                      o, error))
        << error;
    EXPECT_EQ(o.captureDir, "out");
    // The frame is decimal and the key byte hexadecimal, so "120:B9" becomes {120, 0xB9}. The keys
    // stay in the order typed: frame 5 comes after frame 120, and the parser does not sort them.
    EXPECT_EQ(o.keys, (std::vector<app::ScriptedKey>{{0, 0x39}, {120, 0xB9}, {5, 0x01}}));
    EXPECT_TRUE(o.noAudio);
    EXPECT_TRUE(o.png);
    EXPECT_EQ(o.videoFile, "show.mp4");
    EXPECT_FALSE(o.crt);
    EXPECT_EQ(o.dosMemoryKiB, 128u);
    EXPECT_TRUE(o.noMidiDevice);
}

TEST(CommandLine, CrtIsTheLiveLookOrTheVideos) {
    app::Options live, video;
    std::string error;
    ASSERT_TRUE(parse({"--crt", "--scale", "3"}, live, error)) << error;
    EXPECT_TRUE(live.crt);
    // With --capture there is no window to give the look to, so --crt is accepted only along with
    // --video; leaving that out is an error.
    ASSERT_TRUE(parse({"--capture", "d", "--video", "v.mp4", "--crt"}, video, error)) << error;
    EXPECT_TRUE(video.crt);
}

// Each message is a fragment that may stand anywhere in the error, so the words around it can
// change freely, but the option named and the value quoted cannot.
TEST(CommandLine, BadInputNamesWhatIsWrong) {
    // Limits are tried just outside what is allowed: 17 for --scale, 52 for --video-crf, 401% for
    // a volume whose 400% passes above. For --audio-buffer, 64 and 16384 are powers of two out of
    // range, while 500 is in range but no power of two. -h and --help count as one option when
    // repeats are looked for. After "--" even "--png" is a plain argument, and a lone "-" is one
    // too. An empty value gets the range message from --scale, but a message of its own from
    // options that take text.
    const std::vector<std::pair<std::vector<const char*>, std::string>> cases{
        {{"--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"--frobnicate=3"}, "unknown option \"--frobnicate\""},
        {{"-x"}, "unknown option \"-x\""},
        {{"--capture"}, "needs a value (--capture DIR)"},
        {{"--capture="}, "--capture needs a value that is not empty"},
        {{"--capture", ""}, "--capture needs a value that is not empty"},
        {{"--data="}, "--data needs a value"},
        {{"--capture", "/tmp", "--capture", "/tmp"}, "option --capture is given twice"},
        {{"--capture=/tmp", "--capture", "/elsewhere"}, "option --capture is given twice"},
        {{"--png", "--capture", "d", "--png"}, "option --png is given twice"},
        {{"-h", "--help"}, "option --help is given twice"},
        {{"--scale", "2", "--scale=3"}, "option --scale is given twice"},
        {{"foo"}, "stray argument \"foo\""},
        {{"--capture", "d", "extra"}, "stray argument \"extra\""},
        {{"--capture", "d", "-"}, "stray argument \"-\""},
        {{"--", "--png"}, "stray argument \"--png\""},
        {{"--png=yes"}, "option --png takes no value"},
        {{"--help="}, "option --help takes no value"},
        {{"--scale="}, "--scale wants a whole number from 1 to 16, not \"\""},
        {{"--scale=17"}, "not \"17\""},
        {{"--scale", "-1"}, "not \"-1\""},
        {{"--dos-memory=1025"}, "--dos-memory wants a whole number from 1 to 1024"},
        {{"--capture", "d", "--video-scale", "2"}, "--video-scale and --video-crf go with --video"},
        {{"--capture", "d", "--video-crf=20"}, "--video-scale and --video-crf go with --video"},
        {{"--capture", "d", "--video", "v.mp4", "--video-scale", "9"}, "from 1 to 8, not \"9\""},
        {{"--capture", "d", "--video", "v.mp4", "--video-scale", "0"}, "from 1 to 8, not \"0\""},
        {{"--capture", "d", "--video", "v.mp4", "--video-crf", "52"}, "from 0 to 51, not \"52\""},
        {{"--capture", "d", "--keys", "12:zz"}, "\"12:zz\""},
        {{"--capture", "d", "--keys", "1:39,x"}, "\"x\""},
        {{"--capture", "d", "--keys", "1:100"}, "\"1:100\""},
        {{"--capture", "d", "--keys", "-1:39"}, "\"-1:39\""},
        {{"--capture", "d", "--keys", "1:39,"}, "trailing comma"},
        {{"--dos-memory", "0"}, "--dos-memory"},
        {{"--dos-memory", "lots"}, "\"lots\""},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "3x"}, "not \"3x\""},
        {{"--keys", "1:39"}, "go with --capture"},
        {{"--capture", "d", "--fullscreen"}, "not --capture"},
        {{"--sound", "loud"}, "--sound wants fm, midi or both, not \"loud\""},
        {{"--sound=both", "--sound=fm"}, "option --sound is given twice"},
        {{"--soundfont="}, "--soundfont needs a value that is not empty"},
        {{"--sound", "midi", "--no-audio"}, "--no-audio leaves all sound out"},
        {{"--soundfont", "gm.sf2", "--no-audio"}, "--no-audio leaves all sound out"},
        {{"--soundfont", "gm.sf2"}, "--soundfont FILE goes with --sound midi or both"},
        {{"--capture", "d", "--soundfont=gm.sf2", "--sound=fm"}, "goes with --sound midi or both"},
        {{"--sound", "both", "--no-midi-device"}, "--no-midi-device leaves it out"},
        {{"--capture", "d", "--crt"}, "--video FILE, which is missing"},
        {{"--capture", "d", "--record-keys", "k.txt"}, "--record-keys records a live run"},
        {{"--record-keys="}, "--record-keys needs a value"},
        {{"--loop", "--record-keys", "k.txt"}, "--record-keys records one run, and --loop"},
        {{"--capture", "d", "--loop"}, "are for the live show, not --capture"},
        {{"--capture", "d", "--aspect", "square"}, "are for the live show, not --capture"},
        {{"--aspect", "16:9"}, "--aspect wants 4:3 or square, not \"16:9\""},
        {{"--audio-buffer", "500"}, "--audio-buffer wants a power of two from 128 to 8192"},
        {{"--audio-buffer", "64"}, "not \"64\""},
        {{"--audio-buffer", "16384"}, "not \"16384\""},
        {{"--capture", "d", "--audio-device", "x"}, "are for the live show, not --capture"},
        {{"--sample-rate", "8000"}, "--sample-rate wants a whole number from 22050 to 96000"},
        {{"--sample-rate", "192000"}, "not \"192000\""},
        {{"--capture", "d", "--sample-rate", "44100"}, "are for the live show, not --capture"},
        {{"--crt", "--crt"}, "option --crt is given twice"},
        {{"--volume-fm", "-6"}, "--volume-fm wants a level in dB or percent, as -6dB or 50%"},
        {{"--volume-fm", "half"}, "not \"half\""},
        {{"--volume-fm", "dB"}, "not \"dB\""},
        {{"--volume-fm", "%"}, "not \"%\""},
        {{"--volume-fm", "6 d B"}, "not \"6 d B\""},
        {{"--volume-fm", "13dB"}, "at most +12dB or 400%, not \"13dB\""},
        {{"--volume-fm", "401%"}, "not \"401%\""},
        {{"--volume-fm", "-5%"}, "not \"-5%\""},
        {{"--volume-fm", "nan dB"}, "not \"nan dB\""},
        {{"--volume-fm", "++3dB"}, "not \"++3dB\""},
        {{"--volume-fm", "50%", "--no-audio"}, "--no-audio leaves all sound out"},
        {{"--volume-midi", "50%"}, "it plays with --sound midi or both"},
        {{"--sound", "midi", "--volume-fm", "50%"}, "--sound midi leaves it unheard"},
    };
    for (const auto& [args, message] : cases) {
        app::Options o;
        std::string error;
        // The first word labels a failure, so no list in the table may be empty. An empty command
        // line would be accepted anyway.
        EXPECT_FALSE(parse(args, o, error)) << args[0];
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

TEST(CommandLine, EveryValueCanFollowAnEqualsSignOrComeAsTheNextWord) {
    // The same command line three times: every value after an equals sign, every value as the next
    // word, and the two mixed. All must give identical options.
    const std::vector<std::vector<const char*>> spellings{
        {"--capture=out", "--keys=5:39,6:B9", "--video=a=b.mp4", "--data=fonts",
         "--dos-memory=256"},
        {"--capture", "out", "--keys", "5:39,6:B9", "--video", "a=b.mp4", "--data", "fonts",
         "--dos-memory", "256"},
        {"--capture=out", "--keys", "5:39,6:B9", "--video=a=b.mp4", "--data", "fonts",
         "--dos-memory=256"},
    };
    for (const auto& args : spellings) {
        app::Options o;
        std::string error;
        ASSERT_TRUE(parse(args, o, error)) << error;
        EXPECT_EQ(o.captureDir, "out");
        EXPECT_EQ(o.keys, (std::vector<app::ScriptedKey>{{5, 0x39}, {6, 0xB9}}));
        EXPECT_EQ(o.videoFile, "a=b.mp4"); // only the first '=' splits
        EXPECT_EQ(o.dataDir, "fonts");
        EXPECT_EQ(o.dosMemoryKiB, 256u);
    }
    app::Options o;
    std::string error;
    ASSERT_TRUE(
        parse({"--capture=d", "--video=v.mkv", "--video-scale=2", "--video-crf", "0"}, o, error))
        << error;
    EXPECT_EQ(o.videoScale, 2u);
    // Zero is the lowest value in the range from 0 to 51, so it has to be taken as a real choice
    // and not as nothing given.
    EXPECT_EQ(o.videoCrf, 0);
    // The object still comes from a capture run, and --fullscreen is refused together with
    // --capture. Success here shows that options from an earlier call do not count against this
    // one.
    ASSERT_TRUE(parse({"--scale=3", "--midi-port=Synth:0", "--fullscreen"}, o, error)) << error;
    EXPECT_EQ(o.scale, 3);
    EXPECT_EQ(o.midiPort, "Synth:0");
    EXPECT_TRUE(o.fullscreen);
}

TEST(CommandLine, HelpHasItsShortFormAndListsIt) {
    // Each spelling gets a command line of its own, because both in one would be the same option
    // given twice.
    for (const char* spelling : {"-h", "--help"}) {
        app::Options o;
        std::string error;
        // Asking for help is a successful parse that sets a flag; the parser does not report it
        // through the error text.
        ASSERT_TRUE(parse({spelling}, o, error)) << error;
        EXPECT_TRUE(o.help);
    }
    const std::string usage = app::usageText();
    for (const char* listed :
         {"--help, -h", "--version", "--data DIR", "--capture DIR", "--scale N", "--opt=VALUE"}) {
        EXPECT_NE(usage.find(listed), std::string::npos) << listed;
    }
}

TEST(CommandLine, AValueMayLookLikeAnOptionWhenItIsTheNextWord) {
    // As with most programs: the word after an option that takes a value is
    // that value, whatever it looks like.
    app::Options o;
    std::string error;
    // Only a missing next word is an error, as when --capture ends the line. By the same rule
    // "--scale -1" reaches the range check with -1 as its value.
    ASSERT_TRUE(parse({"--capture", "--png"}, o, error)) << error;
    EXPECT_EQ(o.captureDir, "--png");
    EXPECT_FALSE(o.png);
}

TEST(CommandLine, HelpLinesAreBrokenAtSpacesWithinEightyColumns) {
    const std::string words = "one two three four five six seven eight nine ten eleven twelve "
                              "thirteen fourteen fifteen";
    // Text starts after 23 columns. The words up to "eleven" take 55, which makes 78; " twelve"
    // would make 85, so it moves to the next line. "  --sound fm|midi|both" is 22 wide and still
    // gets two spaces, so its text starts one column later and ends at 79. The 70 letters would
    // reach 93, yet they stay beside their option instead of moving to a line below.
    const struct {
        std::string left, text, lines;
    } cases[] = {
        {"  --a", "short", "  --a                  short\n"},
        {"  --a N", words,
         "  --a N                one two three four five six seven eight nine ten eleven\n"
         "                       twelve thirteen fourteen fifteen\n"},
        // A long left side pushes the first line's text on; the rest keep the column.
        {"  --sound fm|midi|both", words,
         "  --sound fm|midi|both  one two three four five six seven eight nine ten eleven\n"
         "                       twelve thirteen fourteen fifteen\n"},
        // A word longer than the room left is never cut.
        {"  --b", std::string(70, 'x'), "  --b                  " + std::string(70, 'x') + "\n"},
    };
    for (const auto& c : cases) {
        // The whole text is compared, so the padding and the closing line break count as well.
        EXPECT_EQ(cli::helpLine(c.left, c.text), c.lines);
    }
}
