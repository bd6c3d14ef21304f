#include "scenes/texture_offset.h"

uint16_t textureOffset = 0;
