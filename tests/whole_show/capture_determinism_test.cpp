// SPDX-License-Identifier: GPL-2.0-or-later
// Whole-show captures by the real program, the built-in synthesizer heard
// too, do not depend on how its threads are scheduled: run on one core, on
// two and on every core the machine lets us use, they give the same bytes
// in every file.
#include "tests/support/child_process.h"
#include "tests/support/shipped_font.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sched.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> CONTRACT_FILES = {
    "frames.raw", "palettes.raw", "capture.json", "audio.wav", "opl.vgm", "midi.mid", "midi.wav"};

// FNV-1a over the file taken eight bytes at a time: the captures are too
// big to keep three of them for a byte by byte comparison.
uint64_t digest(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint64_t> buffer(1 << 17);
    uint64_t h = 0xCBF29CE484222325ull;
    while (in) {
        std::fill(buffer.begin(), buffer.end(), 0);
        in.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(buffer.size() * 8));
        const std::size_t words = (std::size_t(in.gcount()) + 7) / 8;
        for (std::size_t i = 0; i < words; ++i) {
            h = (h ^ buffer[i]) * 0x100000001B3ull;
        }
        h ^= uint64_t(in.gcount());
    }
    return h;
}

// The whole show captured into out with the process held to cpus; gives
// each file's digest, or nothing when the run failed.
std::map<std::string, uint64_t> captureOn(const cpu_set_t& cpus, const fs::path& out) {
    fs::create_directories(out);
    // What it says goes beside the folder: a finished capture's folder holds
    // its own files only.
    ChildProcess show({SHOW_BINARY, "--capture", out.string(), "--sound", "both"}, {},
                      out.string() + ".txt", [cpus] {
                          if (sched_setaffinity(0, sizeof cpus, &cpus) != 0) {
                              _exit(126);
                          }
                      });
    std::map<std::string, uint64_t> digests;
    if (show.wait(std::chrono::minutes(15)) != std::optional<int>(0)) {
        return digests;
    }
    for (const std::string& name : CONTRACT_FILES) {
        digests[name] = digest(out / name);
    }
    fs::remove_all(out);
    return digests;
}

} // namespace

TEST(CaptureDeterminism, WholeShowIsTheSameOnOneCoreTwoAndAll) {
    TempDir dir;
    copyShippedFont(dir.path());
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> allowed;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &all)) {
            allowed.push_back(c);
        }
    }
    ASSERT_FALSE(allowed.empty());
    auto firstCpus = [&](std::size_t n) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (std::size_t i = 0; i < n && i < allowed.size(); ++i) {
            CPU_SET(allowed[i], &set);
        }
        return set;
    };

    const std::map<std::string, uint64_t> reference = captureOn(all, dir.path() / "all");
    ASSERT_EQ(reference.size(), CONTRACT_FILES.size()) << "the capture on every core failed";
    const std::pair<const char*, std::size_t> runs[] = {{"two cores", 2}, {"one core", 1}};
    for (const auto& [what, cores] : runs) {
        SCOPED_TRACE(what);
        const std::map<std::string, uint64_t> run = captureOn(firstCpus(cores), dir.path() / what);
        ASSERT_EQ(run.size(), CONTRACT_FILES.size()) << "the capture failed";
        for (const std::string& name : CONTRACT_FILES) {
            EXPECT_EQ(run.at(name), reference.at(name)) << name;
        }
    }
}
