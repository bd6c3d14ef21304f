// SPDX-License-Identifier: GPL-2.0-or-later
// Key scripts: hex scan codes and key names, releases, separators and
// comments, every byte written and read back the same, and @FILE read with
// care (no FIFO waited on, no huge file swallowed).
#include "host/app/key_script.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sys/stat.h>

using namespace host;
using app::ScriptedKey;

namespace {

std::vector<ScriptedKey> parsed(const std::string& text) {
    std::vector<ScriptedKey> keys;
    std::string error;
    EXPECT_TRUE(app::parseKeyScript(text, keys, error)) << text << ": " << error;
    return keys;
}

std::string refused(const std::string& text) {
    std::vector<ScriptedKey> keys;
    std::string error;
    EXPECT_FALSE(app::parseKeyScript(text, keys, error)) << text;
    return error;
}

TEST(KeyScript, KeysByHexCodeOrByNameWithReleasesAsUp) {
    EXPECT_EQ(parsed("120:space,121:space-up,400:esc"),
              (std::vector<ScriptedKey>{{120, 0x39}, {121, 0xB9}, {400, 0x01}}));
    // One or two hex digits stay scan codes (1 is Esc, 1e is A), as before.
    EXPECT_EQ(parsed("5:1,6:1e,7:B9"), (std::vector<ScriptedKey>{{5, 0x01}, {6, 0x1E}, {7, 0xB9}}));
    EXPECT_EQ(parsed("1:Enter,2:enter-up,3:F12,4:z-UP"),
              (std::vector<ScriptedKey>{{1, 0x1C}, {2, 0x9C}, {3, 0x58}, {4, 0xAC}}));
}

TEST(KeyScript, EveryByteWrittenReadsBackAsItself) {
    for (int code = 0; code < 256; ++code) {
        const ScriptedKey key{uint32_t(code) * 7, uint8_t(code)};
        EXPECT_EQ(parsed(app::keyScriptItem(key)), std::vector<ScriptedKey>{key})
            << app::keyScriptItem(key);
    }
    EXPECT_EQ(app::keyScriptItem({120, 0x39}), "120:space");
    EXPECT_EQ(app::keyScriptItem({121, 0xB9}), "121:space-up");
    EXPECT_EQ(app::keyScriptItem({7, 0x1E}), "7:1E"); // "a" would read as hex
}

TEST(KeyScript, BadItemsSayWhichAndWhere) {
    const struct {
        const char* script;
        const char* says;
    } cases[] = {
        {"12:zz", "bad key event \"12:zz\" in --keys"},
        {"1:space-down", "\"1:space-down\""},
        {"1:-up", "\"1:-up\""},
        {"space", "\"space\""},
        {"x:space", "\"x:space\""},
        {"1:100", "\"1:100\""},
        {"1:39,", "trailing comma"},
        {"1:01,,2:02", "bad key event \"\" in --keys"},
        // On the command line only commas part the items, so a line end is shown.
        {"1:39\n2:B9", "\"1:39\\n2:B9\""},
        {"", "at least one"},
        {"@", "--keys @FILE needs a file name"},
    };
    for (const auto& c : cases) {
        const std::string error = refused(c.script);
        EXPECT_NE(error.find(c.says), std::string::npos) << c.script << ": " << error;
    }
}

TEST(KeyScript, AFileHoldsOneEventALineWithComments) {
    TempDir dir;
    const std::string text =
        "# a live run\n120:space\n121:space-up  # let go\n\n400:esc,401:esc-up\n";
    dir.write("keys.txt", std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_EQ(parsed("@keys.txt"),
              (std::vector<ScriptedKey>{{120, 0x39}, {121, 0xB9}, {400, 0x01}, {401, 0x81}}));
    const std::string bad = "120:space\n\n121:spacebar\n";
    dir.write("bad.txt", std::vector<uint8_t>(bad.begin(), bad.end()));
    EXPECT_NE(refused("@bad.txt").find("\"121:spacebar\" on line 3 of bad.txt"), std::string::npos)
        << refused("@bad.txt");
    // Binary bytes are told escaped, in one line.
    dir.write("binary.txt", {'1', ':', 0x01, 0x1B, '[', '2', 'J', '\n'});
    const std::string binary = refused("@binary.txt");
    EXPECT_NE(binary.find("\"1:\\x01\\x1B[2J\" on line 1"), std::string::npos) << binary;
}

TEST(KeyScript, AFileThatIsNoFileOrTooLargeIsRefusedAtOnce) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(dir.path() / "folder");
    { std::ofstream huge(dir.path() / "huge.txt"); }
    std::filesystem::resize_file(dir.path() / "huge.txt", app::KEY_SCRIPT_LIMIT_BYTES + 1);
    const struct {
        const char* file;
        const char* says;
    } cases[] = {
        {"missing.txt", "cannot read the key script missing.txt: No such file or directory"},
        {"fifo", "cannot read the key script fifo: it is a FIFO, not a regular file"},
        {"folder", "cannot read the key script folder: Is a directory"},
        {"huge.txt", "cannot read the key script huge.txt: it is larger than 4 MiB"},
        {"/dev/zero", "cannot read the key script /dev/zero: it is a device, not a regular file"},
    };
    for (const auto& c : cases) {
        // A FIFO opened for reading would wait for a writer for ever.
        auto error =
            std::async(std::launch::async, [&] { return refused(std::string("@") + c.file); });
        ASSERT_EQ(error.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.file;
        EXPECT_EQ(error.get(), c.says);
    }
}

} // namespace
