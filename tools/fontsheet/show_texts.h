// SPDX-License-Identifier: GPL-2.0-or-later
// The texts of the show and the scales they are drawn at, taken from the
// scenes' own records, as the font sheet renderer and the font's fit test
// need them.
#pragma once

#include "raster/fixed.h"
#include "scenes/greetings.h"
#include "scenes/letter_drop.h"
#include "scenes/opening.h"
#include "scenes/warp_scroller.h"

#include <cstdint>
#include <string>
#include <vector>

namespace show_texts {

// The three warp scroller pages, marks included.
inline std::vector<std::string> scrollerPages() {
    std::vector<std::string> pages;
    for (const WarpScene& scene : warpScenes) {
        pages.emplace_back(scene.textBlock.text);
    }
    return pages;
}
inline const FixedPoint PAGE_POSITION = warpScenes[0].textBlock.position;
inline const FixedPoint PAGE_SCALE = warpScenes[0].textBlock.scale;
inline const int16_t PAGE_REPEATS = warpScenes[0].textBlock.repeats;

inline const char* const TITLE = OPENING_TITLE;
constexpr FixedPoint TITLE_SCALE = TITLE_TARGET_SCALE;

// Every line the greetings show, in order, and last a line of 20 of the
// widest letters of the common 5-unit advance, so a future text of such
// letters is known to fit (m, w, M, W and @ take 6 units: a line may hold a
// few of them among narrower letters, as the show's own lines do).
inline std::vector<std::string> greetingLines() {
    std::vector<std::string> lines;
    std::string line;
    for (const char* p = greetingsScene.text;; ++p) {
        if (*p == '^' || *p == '~' || *p == 0) {
            if (!line.empty()) {
                lines.push_back(line);
            }
            line.clear();
            if (*p == 0) {
                break;
            }
        } else {
            line += *p;
        }
    }
    lines.emplace_back(20, 'H');
    return lines;
}
constexpr FixedPoint GREETING_SCALE = GREETINGS_LINE_SCALE;
constexpr Fixed GREETING_Y = GREETINGS_LINE_Y;

inline std::vector<uint8_t> letterDropCodes() {
    std::vector<uint8_t> codes;
    for (const char* p = letterCodes; *p; ++p) {
        codes.push_back(static_cast<uint8_t>(*p));
    }
    return codes;
}
constexpr FixedPoint LETTER_SCALE{25 * 65536, 25 * 65536};

} // namespace show_texts
