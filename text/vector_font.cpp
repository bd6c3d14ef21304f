// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/vector_font.h"

#include "platform/pc.h"

FontProblem fontProblem = FontProblem::None;
VectorFont font;

void resetFontState() {
    font = VectorFont{};
    fontProblem = FontProblem::None;
}

namespace {

// Reads exactly count bytes or says it could not.
bool readAll(int file, uint8_t* into, uint16_t count) {
    return fileRead(file, into, count) == count;
}

void releaseBlocks(VectorFont& font) {
    heapFree(font.data);
    heapFree(font.glyphIndex);
    font.data = nullptr;
    font.glyphIndex = nullptr;
}

int16_t fail(VectorFont& font, int file, FontProblem problem) {
    releaseBlocks(font);
    fileClose(file);
    fontProblem = problem;
    return -1;
}

} // namespace

int16_t loadFont(VectorFont& font, const char* fileName) {
    // The references are emptied, not released: the font is loaded once, empty.
    font.data = nullptr;
    font.glyphIndex = nullptr;
    fontProblem = FontProblem::None;

    const int file = fileOpen(fileName);
    if (file < 0) {
        fontProblem = FontProblem::NotFound;
        return -1;
    }

    uint8_t header[FONT_HEADER_BYTES];
    if (!readAll(file, header, FONT_HEADER_BYTES)) {
        return fail(font, file, FontProblem::Damaged);
    }
    const uint16_t magic = static_cast<uint16_t>(header[0] | (header[1] << 8));
    const uint16_t version = static_cast<uint16_t>(header[2] | (header[3] << 8));
    if (magic != FONT_MAGIC || version != FONT_VERSION) {
        return fail(font, file, FontProblem::Damaged);
    }

    const uint64_t fileBytes = fileLength(file);
    font.dataSize = static_cast<uint16_t>(fileBytes * 2);
    // A longer file would wrap the 16-bit sizes below and overrun data.
    if (fileBytes > FONT_MAX_FILE_BYTES) {
        return fail(font, file, FontProblem::Damaged);
    }
    const uint16_t needed = static_cast<uint16_t>(font.dataSize + FONT_INDEX_BYTES);
    if (!(needed < heapLargestFree())) {
        return fail(font, file, FontProblem::Damaged);
    }

    // The index first: its size keeps the data block right behind it, so the
    // two fit exactly whenever the check above passed.
    font.glyphIndex = static_cast<GlyphRef*>(heapAllocate(FONT_INDEX_BYTES));
    font.data = static_cast<uint8_t*>(heapAllocate(font.dataSize));
    if (font.data == nullptr || font.glyphIndex == nullptr) {
        return fail(font, file, FontProblem::Damaged);
    }
    for (int c = 0; c < 256; ++c) {
        font.glyphIndex[c] = 0;
    }

    for (int i = 0; i < FONT_HEADER_BYTES; ++i) {
        font.data[i] = header[i];
    }
    uint32_t w = FONT_HEADER_BYTES;

    // Every read must deliver what the counts promise, so nothing is
    // unpacked from beyond the end of the file.
    const uint8_t glyphCount = header[4];
    for (int g = 0; g < glyphCount; ++g) {
        uint8_t record[3];
        if (!readAll(file, record, 3) || w + 3 > font.dataSize) {
            return fail(font, file, FontProblem::Damaged);
        }
        font.glyphIndex[record[0]] = w;
        font.data[w] = record[0];
        font.data[w + 1] = record[1];
        font.data[w + 2] = record[2];
        w += 3;
        for (int s = 0; s < record[2]; ++s) {
            uint8_t packed[3];
            if (!readAll(file, packed, 3) || w + 6 > font.dataSize) {
                return fail(font, file, FontProblem::Damaged);
            }
            for (int p = 0; p < 3; ++p) {
                font.data[w++] = packed[p] & 15;
                font.data[w++] = packed[p] >> 4;
            }
        }
    }

    fileClose(file);
    return 0;
}

int16_t freeFont(VectorFont& font) {
    if (font.data == nullptr || font.glyphIndex == nullptr) {
        return -1;
    }
    releaseBlocks(font);
    return 0;
}
