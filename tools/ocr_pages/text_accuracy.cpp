// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/ocr_pages/text_accuracy.h"

#include <algorithm>
#include <vector>

namespace ocr {

namespace {

// Trims a line and turns every run of blanks inside it into one space.
std::string squeezed(const std::string& line) {
    std::string out;
    bool blank = false;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            // A blank is only remembered, and only once out has text; it is written when another
            // character follows. Leading and trailing blanks thus vanish: "  A \t B " becomes "A
            // B".
            blank = !out.empty();
        } else {
            if (blank) {
                out += ' ';
            }
            blank = false;
            out += c;
        }
    }
    return out;
}

// The squeezed, non-empty lines of text split at any of breaks, one per line.
std::string joinedLines(const std::string& text, const std::string& breaks) {
    std::string out;
    std::string line;
    // The newline goes before each kept line except the first, so the result never ends in one.
    auto flush = [&] {
        const std::string s = squeezed(line);
        if (!s.empty()) {
            if (!out.empty()) {
                out += '\n';
            }
            out += s;
        }
        line.clear();
    };
    for (char c : text) {
        if (breaks.find(c) != std::string::npos) {
            flush();
        } else {
            line += c;
        }
    }
    // The last line may have no break after it.
    flush();
    return out;
}

} // namespace

bool isWildcard(char c) {
    const auto b = static_cast<unsigned char>(c);
    // Newline is excepted because joinedLines uses it as the line separator, so it must match like
    // a letter.
    return (b < 0x20 || b > 0x7E) && c != '\n';
}

std::string pageReference(const std::string& page) {
    return joinedLines(page, "^~\n");
}

std::string normalisedReading(const std::string& text) {
    return joinedLines(text, "\n");
}

int editDistance(const std::string& reference, const std::string& reading) {
    const std::size_t n = reading.size();
    // previous[j] holds the cost of matching the reference characters handled so far with the
    // first j characters of reading; two rows suffice.
    std::vector<int> previous(n + 1);
    std::vector<int> current(n + 1);
    for (std::size_t j = 0; j <= n; ++j) {
        previous[j] = static_cast<int>(j);
    }
    for (char r : reference) {
        const bool wild = isWildcard(r);
        // A wildcard matches any one character, or none, for free; further characters read in its
        // place cost 1 each.
        const int drop = wild ? 0 : 1;
        current[0] = previous[0] + drop;
        for (std::size_t j = 1; j <= n; ++j) {
            const int substitute = previous[j - 1] + ((wild || r == reading[j - 1]) ? 0 : 1);
            // For "AB" read as "AXB" the rows are 0 1 2 3, then 1 0 1 2, then 2 1 1 1, giving 1
            // edit.
            current[j] = std::min({substitute, previous[j] + drop, current[j - 1] + 1});
        }
        std::swap(previous, current);
    }
    // The swap has left the finished row in previous; an empty reference gives n.
    return previous[n];
}

double characterAccuracy(const std::string& reference, const std::string& reading) {
    const auto letters =
        std::count_if(reference.begin(), reference.end(), [](char c) { return !isWildcard(c); });
    if (letters == 0) {
        return reading.empty() ? 1.0 : 0.0;
    }
    const double accuracy =
        1.0 - static_cast<double>(editDistance(reference, reading)) / static_cast<double>(letters);
    // Extra characters can push the edits above the letter count: 4 edits on 2 letters would give
    // -1.
    return std::max(0.0, accuracy);
}

} // namespace ocr
