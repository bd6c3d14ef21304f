// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target: any bytes as a --keys script. A refused script has a
// reason; a taken one has one event per item, and written out again as
// FRAME:CODE items it reads back the same. A failed promise aborts, so
// libFuzzer keeps the input.
#include "host/app/key_script.h"
#include "host/app/outside_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void broken(const char* promise, const std::string& script) {
    std::fprintf(stderr, "key script: %s: %s\n", promise, host::app::oneLine(script).c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string script(reinterpret_cast<const char*>(data), size);
    std::vector<host::app::ScriptedKey> keys;
    std::string error;
    if (!host::app::parseKeyScript(script, keys, error)) {
        if (error.empty()) {
            broken("a refusal without a reason", script);
        }
        return 0;
    }
    const auto items = static_cast<std::size_t>(std::count(script.begin(), script.end(), ',')) + 1;
    if (keys.size() != items) {
        broken("not one event per item", script);
    }
    std::string written;
    for (const host::app::ScriptedKey& key : keys) {
        char item[32];
        std::snprintf(item, sizeof item, "%s%u:%02X", written.empty() ? "" : ",", key.frame,
                      key.code);
        written += item;
    }
    std::vector<host::app::ScriptedKey> again;
    if (!host::app::parseKeyScript(written, again, error) || again != keys) {
        broken("a script that does not read back as written", script);
    }
    return 0;
}
