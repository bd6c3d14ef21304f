// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/alsa_quiet.h"

#include <alsa/asoundlib.h>

namespace host::live {

namespace {

void dropMessage(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void quietAlsa() {
    // SDL opens the same libasound, so this reaches its probes too.
    snd_lib_error_set_handler(&dropMessage);
}

} // namespace host::live
