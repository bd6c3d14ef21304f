// libFuzzer target: any bytes as "8x8.fnt". The loader must either refuse
// them, leaving the font empty and nothing allocated, or load a font whose
// every glyph lies inside its data block.
#include "platform/machine.h"
#include "text/vector_font.h"

#include <cstdlib>
#include <vector>

namespace {

platform::Machine& machine() {
    static platform::Machine m;
    static platform::InstalledMachine installed(m);
    return m;
}

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::Machine& m = machine();
    m.files().provide("8x8.fnt", std::vector<uint8_t>(data, data + size));
    VectorFont font;
    const int16_t result = loadFont(font, "8x8.fnt");
    check(m.files().openCount() == 0);
    if (result != 0) {
        check(font.data == nullptr && font.glyphIndex == nullptr);
        check(m.heap().blocksInUse() == 0);
        return 0;
    }
    for (int c = 0; c < 256; ++c) {
        const uint8_t* glyph = fontGlyph(font, static_cast<uint8_t>(c));
        if (glyph == nullptr) {
            continue;
        }
        const std::size_t offset = static_cast<std::size_t>(glyph - font.data);
        check(glyph[0] == c);
        check(offset + 3 + 6 * std::size_t{glyph[2]} <= font.dataSize);
        for (int i = 0; i < 6 * glyph[2]; ++i) {
            check(glyph[3 + i] < 16);
        }
    }
    check(freeFont(font) == 0);
    check(m.heap().blocksInUse() == 0);
    return 0;
}
