// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/device_lists.h"

#include "host/app/outside_text.h"
#include "host/live/alsa_quiet.h"
#include "host/live/midi/midi_out.h"
#include "host/live/ticks/audio_output.h"

#include <vector>

namespace host::live {

namespace {

// The names a lister gives, one a line, each escaped as outside text.
bool listed(bool (*names)(std::vector<std::string>&, std::string&), std::string& text,
            std::string& reason) {
    quietAlsa();
    std::vector<std::string> found;
    if (!names(found, reason)) {
        return false;
    }
    for (const std::string& name : found) {
        text += app::oneLine(name) + "\n";
    }
    return true;
}

} // namespace

bool audioDeviceList(std::string& text, std::string& reason) {
    return listed(audioDeviceNames, text, reason);
}

bool midiPortList(std::string& text, std::string& reason) {
    return listed(midiPortNames, text, reason);
}

} // namespace host::live
