#include "raster/random.h"

namespace {

uint16_t s1 = 0;
uint16_t s2 = 0;

inline uint16_t rotl(uint16_t v, int n) {
    return static_cast<uint16_t>((v << n) | (v >> (16 - n)));
}

inline uint16_t rotr(uint16_t v, int n) {
    return static_cast<uint16_t>((v >> n) | (v << (16 - n)));
}

} // namespace

uint16_t random16() {
    s1 = rotl(static_cast<uint16_t>(s1 + 0xF1AD), 2);
    s2 = static_cast<uint16_t>(rotr(static_cast<uint16_t>(s2 + 0x3132), 1) + s1);
    return static_cast<uint16_t>(s1 + s2);
}

void resetRandom() {
    s1 = 0;
    s2 = 0;
}
