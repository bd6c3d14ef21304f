// SPDX-License-Identifier: GPL-2.0-or-later
// --list-audio-devices and --list-midi-ports: the names --audio-device and
// --midi-port can be given (a part of one is enough), one a line.
#pragma once

#include <string>

namespace host::live {

// The list's text, or false and the one-line reason there is none.
bool audioDeviceList(std::string& text, std::string& reason);
bool midiPortList(std::string& text, std::string& reason);

} // namespace host::live
