// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/fontc/font_source.h"

#include <cctype>
#include <cstdlib>
#include <numeric>
#include <sstream>

namespace {

// Font text is read line by line into a FontSource, which packFont turns into the bytes loadFont
// reads. A glyph line opens a glyph, and the curve and line strokes after it are added to that one
// until the next glyph line. The first mistake found stops the parse with a message, carrying the
// line number where one line is to blame. The range checks made while parsing are what let
// packFont narrow each number to a byte or half a byte without loss.
std::string at(int line) {
    return "line " + std::to_string(line) + ": ";
}

// "x,y" with both coordinates on the 16 x 16 grid.
bool parsePoint(const std::string& word, SourcePoint& point) {
    std::size_t comma = word.find(',');
    if (comma == std::string::npos) {
        return false;
    }
    // stoi throws when there is no number or it is too large; the catch below turns both into a
    // plain refusal.
    try {
        std::size_t used = 0;
        point.x = std::stoi(word.substr(0, comma), &used);
        // stoi stops quietly at a stray character, so "3x,4" uses one character where the comma
        // stands at 2, and is refused.
        if (used != comma) {
            return false;
        }
        std::string y = word.substr(comma + 1);
        point.y = std::stoi(y, &used);
        // The same test for y also refuses a third coordinate: "3,4,5" leaves "4,5", of which only
        // one character is used.
        if (used != y.size()) {
            return false;
        }
    } catch (...) {
        return false;
    }
    // Each coordinate must fit the four bits packFont gives it.
    return point.x >= 0 && point.x <= 15 && point.y >= 0 && point.y <= 15;
}

// A number, decimal or hexadecimal with a trailing h (B5h).
bool parseNumber(const std::string& word, int& value) {
    if (word.empty()) {
        return false;
    }
    // The suffix alone decides the base: "B5h" is 181, while "B5" is refused as a decimal.
    bool hex = word.back() == 'h' || word.back() == 'H';
    std::string digits = hex ? word.substr(0, word.size() - 1) : word;
    if (digits.empty()) {
        return false;
    }
    // Letting only digits through excludes signs and a 0x prefix, so value is never negative. The
    // upper limit is left to the caller.
    for (char c : digits) {
        if (hex ? !std::isxdigit(static_cast<unsigned char>(c))
                : !std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    value = std::stoi(digits, nullptr, hex ? 16 : 10);
    return true;
}

// The control point of a straight stroke: the grid point on the segment
// nearest its middle. Any point on the segment keeps the stroke straight; the
// middle spaces the dots evenly, and the nearer the control lies to it, the
// more even they stay.
SourcePoint straightControl(SourcePoint a, SourcePoint b) {
    int dx = b.x - a.x;
    int dy = b.y - a.y;
    // The gcd counts the equal whole-grid steps from a to b. From 2,1 to 8,5 it is 2, so k = 1
    // gives the exact middle 5,3. From 0,0 to 3,2 it is 1, so k = 0 and the control falls on the
    // start.
    int steps = std::gcd(std::abs(dx), std::abs(dy));
    // Zero only when both ends coincide; returning here avoids dividing by it.
    if (steps == 0) {
        return a;
    }
    int k = steps / 2;
    return SourcePoint{a.x + dx / steps * k, a.y + dy / steps * k};
}

} // namespace

bool parseFontSource(const std::string& text, FontSource& font, std::string& error) {
    font = FontSource{};
    std::istringstream input(text);
    std::string raw;
    int lineNumber = 0;
    // Points into font.glyphs, whose elements may move when it grows, so it is set again after
    // every push_back.
    SourceGlyph* glyph = nullptr;
    bool seen[256] = {};
    while (std::getline(input, raw)) {
        ++lineNumber;
        std::size_t hash = raw.find('#');
        // Without a '#', hash is npos and substr takes the whole line.
        std::istringstream words(raw.substr(0, hash));
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        // Blank and comment-only lines are skipped but already counted, so messages name the true
        // line.
        if (w.empty()) {
            continue;
        }
        const std::string& key = w[0];
        if (key == "lineHeight" || key == "reserved") {
            int value = 0;
            if (w.size() != 2 || !parseNumber(w[1], value) || value > 255) {
                error = at(lineNumber) + key + " takes one number from 0 to 255";
                return false;
            }
            (key == "lineHeight" ? font.lineHeight : font.reserved) = value;
        } else if (key == "glyph") {
            // glyph CODE advance N
            int code = 0;
            int advance = 0;
            // The word count comes first, so w[1] to w[3] exist when they are read. A code that
            // passes is from 0 to 255 and can index seen.
            if (w.size() != 4 || !parseNumber(w[1], code) || code > 255 || w[2] != "advance" ||
                !parseNumber(w[3], advance) || advance > 255) {
                error = at(lineNumber) + "expected: glyph CODE advance N";
                return false;
            }
            if (seen[code]) {
                error = at(lineNumber) + "a second glyph for code " + w[1];
                return false;
            }
            seen[code] = true;
            font.glyphs.push_back(SourceGlyph{code, advance, {}, lineNumber});
            glyph = &font.glyphs.back();
        } else if (key == "curve" || key == "line") {
            if (glyph == nullptr) {
                error = at(lineNumber) + key + " outside a glyph block";
                return false;
            }
            SourceStroke stroke{};
            // A straight stroke names two points and gets its control computed below, so both
            // kinds are stored alike.
            std::size_t points = key == "curve" ? 3 : 2;
            if (w.size() != points + 1 || !parsePoint(w[1], stroke.start) ||
                !parsePoint(w[2], stroke.end) ||
                (points == 3 && !parsePoint(w[3], stroke.control))) {
                error = at(lineNumber) +
                        (key == "curve" ? "expected: curve START END CONTROL"
                                        : "expected: line START END") +
                        ", points x,y on the grid 0 to 15";
                return false;
            }
            if (points == 2) {
                stroke.control = straightControl(stroke.start, stroke.end);
            }
            // packFont writes the stroke count into one byte.
            if (glyph->strokes.size() == 255) {
                error = at(lineNumber) + "more than 255 strokes";
                return false;
            }
            glyph->strokes.push_back(stroke);
        } else {
            error = at(lineNumber) + "unknown word '" + key + "'";
            return false;
        }
    }
    // parseNumber yields no negative value, so a negative height means that no line set it.
    if (font.lineHeight < 0) {
        error = "no lineHeight given";
        return false;
    }
    // The count has one byte too, yet 256 different codes are possible, so refusing duplicates
    // isn't enough.
    if (font.glyphs.size() > 255) {
        error = "more than 255 glyphs";
        return false;
    }
    // Packs the font just to measure it: 7 bytes, plus 3 for each glyph and 3 for each stroke. It
    // comes after the count checks, which the casts in packFont depend on.
    if (packFont(font).size() > FONT_FILE_LIMIT) {
        error = "the font file would exceed " + std::to_string(FONT_FILE_LIMIT) + " bytes";
        return false;
    }
    return true;
}

// Checks nothing itself: a value beyond its byte would be cut off silently.
std::vector<uint8_t> packFont(const FontSource& font) {
    // The first four bytes are two little-endian words, which loadFont compares with FONT_MAGIC
    // (0x4B4D) and FONT_VERSION (1).
    std::vector<uint8_t> out = {'M',
                                'K',
                                1,
                                0,
                                static_cast<uint8_t>(font.glyphs.size()),
                                static_cast<uint8_t>(font.lineHeight),
                                static_cast<uint8_t>(font.reserved)};
    // x goes in the low half and y in the high half, as loadFont unpacks them: 3,10 becomes 3 +
    // 160 = 163.
    auto pack = [](SourcePoint p) { return static_cast<uint8_t>(p.x | (p.y << 4)); };
    for (const SourceGlyph& g : font.glyphs) {
        out.push_back(static_cast<uint8_t>(g.code));
        out.push_back(static_cast<uint8_t>(g.advance));
        out.push_back(static_cast<uint8_t>(g.strokes.size()));
        for (const SourceStroke& s : g.strokes) {
            // Start, end, control is the order glyph data keeps after loading, so it must not
            // change here alone.
            out.push_back(pack(s.start));
            out.push_back(pack(s.end));
            out.push_back(pack(s.control));
        }
    }
    return out;
}
