// SPDX-License-Identifier: GPL-2.0-or-later
// How much of a page an OCR engine read right: the page and the engine's text
// are brought to one form (one line per text line, words apart by one space),
// and the character accuracy is 1 - (edit distance / characters of the page).
#pragma once

#include <string>

namespace ocr {

// A page of the show with its marks ("^" next line, "~" half a line) as the
// lines a reader sees: marks become line breaks, empty lines go, and each
// line loses its padding and keeps one space between words. Bytes outside
// printable ASCII (the font's symbols) stay in as wildcards.
std::string pageReference(const std::string& page);

// An OCR engine's text in the same form: lines trimmed, runs of blanks one
// space, blank lines dropped.
std::string normalisedReading(const std::string& text);

// True for a byte of the reference that stands for a symbol, not a letter.
bool isWildcard(char c);

// Levenshtein distance from the reference to the reading (insert, delete,
// substitute, each 1), where a wildcard of the reference matches any one
// character, or none, at no cost.
int editDistance(const std::string& reference, const std::string& reading);

// 1 - editDistance / (characters of the reference that are not wildcards),
// never below 0.
double characterAccuracy(const std::string& reference, const std::string& reading);

} // namespace ocr
