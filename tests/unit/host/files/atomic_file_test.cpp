// SPDX-License-Identifier: GPL-2.0-or-later
// The all-or-nothing file: there under its name only once published, and a
// failure that names the file and the reason.
#include "host/files/atomic_file.h"
#include "host/files/output_error.h"
#include "host/files/output_folder.h"
#include "tests/support/capture_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace host;

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Checks that a file written through AtomicFile appears in its OutputFolder only on publish, and
// what happens when it cannot be created or its name is already taken. Each test opens a folder
// inside a TempDir, writes through the class, and then looks at the directory itself for names,
// contents and file kinds. Failures are expected as OutputError, with the full message compared,
// path included.
TEST(AtomicFile, AppearsUnderItsNameOnlyWhenPublished) {
    TempDir dir;
    const files::OutputFolder folder(dir.path(), "write to");
    {
        files::AtomicFile file(folder, "kept.bin", 8);
        file.write("0123456789abcdef", 16); // larger than the buffer
        file.write("xy", 2);
        // Overwrites the first two bytes without moving the end: the size stays 16 + 2 = 18, and
        // "xy" still follows the "f".
        file.writeAt(0, "AB", 2);
        EXPECT_EQ(file.size(), 18u);
        EXPECT_FALSE(fs::exists(dir.path() / "kept.bin"));
        file.publish();
    }
    {
        // Going out of scope unpublished must leave nothing behind, neither this name nor a
        // temporary one; the listing below would show either.
        files::AtomicFile dropped(folder, "dropped.bin");
        dropped.write("half", 4);
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"kept.bin"});
    const Bytes kept = readBytes(dir.path() / "kept.bin");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "AB23456789abcdefxy");
}

TEST(AtomicFile, FailureNamesTheFileAndTheReason) {
    TempDir dir;
    // A folder removed after it was opened takes no new files.
    fs::create_directories(dir.path() / "nowhere");
    // The folder exists when it is opened, so the failure has to come from creating the file in
    // it.
    const files::OutputFolder folder(dir.path() / "nowhere", "write to");
    fs::remove(dir.path() / "nowhere");
    try {
        files::AtomicFile file(folder, "frames.raw");
        FAIL() << "created a file in a removed folder";
    } catch (const files::OutputError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot create " +
                                             (dir.path() / "nowhere" / "frames.raw").string() +
                                             ": No such file or directory");
    }
}

TEST(OutputFolder, ARenameReplacesARegularFileAndNothingElse) {
    struct Case {
        const char* what;
        // An ASSERT inside one of these returns from the lambda alone; for the refused kinds, the
        // check of existed stops the test if nothing was planted.
        std::function<void(const fs::path&)> plant; // at the name, after any check
        const char* refusal;                        // empty: replaced
    };
    const std::vector<Case> cases = {
        {"nothing", [](const fs::path&) {}, ""},
        {"a regular file", [](const fs::path& at) { std::ofstream(at) << "old"; }, ""},
        {"a FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); },
         "it is a FIFO, not a regular file"},
        {"a link to a file",
         [](const fs::path& at) {
             // The link's text is a bare file name, which resolves against the link's own folder,
             // so it points at v.mp4.real beside it.
             std::ofstream(at.string() + ".real") << "the user's";
             fs::create_symlink(at.filename().string() + ".real", at);
         },
         "it is a symbolic link, not a regular file"},
        {"a folder", [](const fs::path& at) { fs::create_directories(at / "inside"); },
         "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const files::OutputFolder folder(dir.path(), "write to");
        files::AtomicFile file(folder, "v.mp4");
        file.write("new", 3);
        // The new file is complete before anything is planted, so publish itself has to notice
        // what now holds the name.
        file.close();
        c.plant(dir.path() / "v.mp4");
        struct stat before {};
        // lstat looks at the link itself; stat would report the file it points to.
        const bool existed = lstat((dir.path() / "v.mp4").c_str(), &before) == 0;
        if (*c.refusal == '\0') {
            file.publish();
            const Bytes now = readBytes(dir.path() / "v.mp4");
            EXPECT_EQ(std::string(now.begin(), now.end()), "new");
            // symlink_status does not follow links either, so a link to a regular file would not
            // pass.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / "v.mp4")));
            continue;
        }
        ASSERT_TRUE(existed);
        try {
            file.publish();
            FAIL() << "replaced " << c.what;
        } catch (const files::OutputError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "cannot replace " + (dir.path() / "v.mp4").string() + ": " + c.refusal);
        }
        // The inode and mode are compared to tell an untouched entry from one removed and made
        // again.
        struct stat after {};
        ASSERT_EQ(lstat((dir.path() / "v.mp4").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino); // the very same thing is there
        EXPECT_EQ(after.st_mode, before.st_mode);
        // The link surviving is not enough: writing through it would leave the link alone yet
        // overwrite the file behind it.
        if (std::string(c.what) == "a link to a file") {
            const Bytes kept = readBytes(dir.path() / "v.mp4.real");
            EXPECT_EQ(std::string(kept.begin(), kept.end()), "the user's");
        }
    }
}
