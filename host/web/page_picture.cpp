// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/web/page_picture.h"

#include "host/picture/dac_colours.h"
#include "host/picture/screen_shape.h"

#include <algorithm>

namespace host::web {

std::array<uint32_t, 256> canvasColours(const std::array<uint8_t, 768>& dac) {
    std::array<uint32_t, 256> colours = picture::dacColours(dac);
    for (uint32_t& c : colours) {
        // Alpha and green stay, the two outer colour bytes change places: 0xFF112233 becomes
        // 0xFF332211.
        c = (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16;
    }
    return colours;
}

// At least 1 each way, so a width of 0 keeps one meaning for draw(): no area has been set yet.
void PagePicture::setArea(int width, int height) {
    areaWidth_ = std::max(1, width);
    areaHeight_ = std::max(1, height);
}

// May reallocate the pixels, so a pointer taken from pixels() earlier must be fetched again.
void PagePicture::draw(const uint8_t* memory, const std::array<uint8_t, 768>& dac) {
    const std::array<uint32_t, 256> colours = canvasColours(dac);
    // Without a known area the CRT look has no size to be drawn at, so the plain picture stands
    // in.
    if (!crt_ || areaWidth_ == 0) {
        width_ = picture::PICTURE_WIDTH;
        height_ = picture::PICTURE_HEIGHT;
        pixels_.resize(picture::PICTURE_PIXELS);
        picture::convertPicture(memory, colours, pixels_.data(), picture::PICTURE_WIDTH);
        return;
    }
    int w = areaWidth_;
    int h = areaHeight_;
    if (w > LARGEST_CRT_WIDTH) {
        // Height first, while w is still the old width: 3200x2400 becomes 1600x1200.
        h = h * LARGEST_CRT_WIDTH / w;
        w = LARGEST_CRT_WIDTH;
    }
    if (w != look_.width() || h != look_.height()) {
        look_.resize(w, h);
    }
    width_ = w;
    height_ = h;
    pixels_.resize(std::size_t(w) * std::size_t(h));
    look_.render(memory, colours, pixels_.data(), w);
}

} // namespace host::web
