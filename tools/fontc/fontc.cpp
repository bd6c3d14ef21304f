// fontc SOURCE OUTPUT        compiles the font source into the binary font
// fontc --check SOURCE FONT  exits 1 unless FONT is exactly what SOURCE gives
#include "tools/fontc/font_source.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

bool readFile(const char* name, std::string& text) {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bool check = argc == 4 && std::strcmp(argv[1], "--check") == 0;
    if (!check && argc != 3) {
        std::fprintf(stderr, "usage: fontc SOURCE OUTPUT | fontc --check SOURCE FONT\n");
        return 2;
    }
    const char* sourceName = argv[check ? 2 : 1];
    const char* fontName = argv[check ? 3 : 2];
    std::string text;
    if (!readFile(sourceName, text)) {
        std::fprintf(stderr, "fontc: cannot read %s\n", sourceName);
        return 2;
    }
    FontSource font;
    std::string error;
    if (!parseFontSource(text, font, error)) {
        std::fprintf(stderr, "%s: %s\n", sourceName, error.c_str());
        return 2;
    }
    std::vector<uint8_t> bytes = packFont(font);
    if (check) {
        std::string existing;
        if (!readFile(fontName, existing)) {
            std::fprintf(stderr, "fontc: cannot read %s\n", fontName);
            return 1;
        }
        if (existing.size() != bytes.size() ||
            std::memcmp(existing.data(), bytes.data(), bytes.size()) != 0) {
            std::fprintf(stderr, "%s is not the compiled %s: run fontc %s %s\n", fontName,
                         sourceName, sourceName, fontName);
            return 1;
        }
        std::printf("%s matches %s (%zu bytes, %zu glyphs)\n", fontName, sourceName, bytes.size(),
                    font.glyphs.size());
        return 0;
    }
    std::ofstream out(fontName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "fontc: cannot write %s\n", fontName);
        return 2;
    }
    std::printf("%s: %zu bytes, %zu glyphs\n", fontName, bytes.size(), font.glyphs.size());
    return 0;
}
