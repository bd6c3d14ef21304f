// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/device_lists.h"

#include "host/app/outside_text.h"
#include "host/live/alsa_quiet.h"
#include "host/live/midi/midi_out.h"
#include "host/live/ticks/audio_output.h"

#include <vector>

namespace host::live {

namespace {

std::string lines(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += app::oneLine(name) + "\n";
    }
    return text;
}

} // namespace

bool audioDeviceList(std::string& text, std::string& reason) {
    quietAlsa();
    std::vector<std::string> names;
    if (!audioDeviceNames(names, reason)) {
        return false;
    }
    text = lines(names);
    return true;
}

bool midiPortList(std::string& text, std::string& reason) {
    quietAlsa();
    std::vector<std::string> names;
    if (!midiPortNames(names, reason)) {
        return false;
    }
    text = lines(names);
    return true;
}

} // namespace host::live
