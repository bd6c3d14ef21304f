// SPDX-License-Identifier: GPL-2.0-or-later
// The all-or-nothing file: there under its name only once published, and a
// failure that names the file and the reason.
#include "host/files/atomic_file.h"
#include "host/files/output_error.h"
#include "host/files/output_folder.h"
#include "tests/support/capture_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace host;

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

TEST(AtomicFile, AppearsUnderItsNameOnlyWhenPublished) {
    TempDir dir;
    const files::OutputFolder folder(dir.path(), "write to");
    {
        files::AtomicFile file(folder, "kept.bin", 8);
        file.write("0123456789abcdef", 16); // larger than the buffer
        file.write("xy", 2);
        file.writeAt(0, "AB", 2);
        EXPECT_EQ(file.size(), 18u);
        EXPECT_FALSE(fs::exists(dir.path() / "kept.bin"));
        file.publish();
    }
    {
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
