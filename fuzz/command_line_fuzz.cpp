// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target: any bytes as show's command line, one argument per
// NUL-separated piece. The parser must refuse what it refuses with a reason
// that stays one line once escaped, and what it takes must hold together:
// a failed promise aborts, so libFuzzer keeps the input.
#include "host/app/options.h"
#include "host/app/outside_text.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void broken(const char* promise, const std::string& detail) {
    std::fprintf(stderr, "command line: %s: %s\n", promise, host::app::oneLine(detail).c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words = {"show"};
    std::string word;
    for (size_t i = 0; i < size && words.size() < 64; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    std::vector<const char*> argv;
    for (const std::string& w : words) {
        argv.push_back(w.c_str());
    }
    argv.push_back(nullptr);
    host::app::Options options;
    std::string error;
    const bool parsed =
        host::app::parseCommandLine(static_cast<int>(words.size()), argv.data(), options, error);
    if (!parsed) {
        if (error.empty()) {
            broken("a refusal without a reason", word);
        }
        if (host::app::oneLine(error).find('\n') != std::string::npos) {
            broken("a reason of more than one line", error);
        }
        return 0;
    }
    // What a taken command line promises the hosts.
    if (options.videoFile.empty() && (options.videoScale != 0 || options.videoCrf >= 0)) {
        broken("--video-scale or --video-crf without --video", options.videoFile);
    }
    if (options.captureDir.empty() &&
        (!options.keys.empty() || options.png || !options.videoFile.empty())) {
        broken("a capture's option without --capture", options.captureDir);
    }
    return 0;
}
