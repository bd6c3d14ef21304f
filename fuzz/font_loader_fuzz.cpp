// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target: any bytes as "8x8.fnt". The loader must keep the promise
// fontLoadBrokenPromise checks; a broken one aborts, so libFuzzer keeps the
// input as a crash artifact.
#include "fuzz/font_check.h"

#include <cstdio>
#include <cstdlib>

namespace {

platform::Machine& machine() {
    static platform::Machine m;
    static platform::InstalledMachine installed(m);
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool loaded = false;
    const std::string broken =
        fontLoadBrokenPromise(machine(), std::vector<uint8_t>(data, data + size), loaded);
    if (!broken.empty()) {
        std::fprintf(stderr, "font loader: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
