// SPDX-License-Identifier: GPL-2.0-or-later
// SDL's keys as a PC keyboard's (host/app/scan_code.h): the scan codes each
// sends in set 1 when pressed and when released.
#pragma once

#include "host/app/scan_code.h"

#include <SDL2/SDL_scancode.h>

namespace host::live {

// count 0: no such key on a PC keyboard, or nothing is sent.
using ScanBytes = app::scan_code::Bytes;

ScanBytes scanBytesOnPress(SDL_Scancode key);
ScanBytes scanBytesOnRelease(SDL_Scancode key);

} // namespace host::live
