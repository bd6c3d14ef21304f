// SPDX-License-Identifier: GPL-2.0-or-later
// The program's exit codes of its own, beside the show's 0, 1 and 2, and
// 128 + the signal that stopped it.
#pragma once

namespace host::app {

constexpr int EXIT_USAGE = 64;         // bad command line
constexpr int EXIT_NO_DISPLAY = 69;    // the live host found no display
constexpr int EXIT_NO_DEVICE = 69;     // no audio or MIDI system to list the devices of
constexpr int EXIT_OUTPUT_FAILED = 73; // a capture file could not be written
constexpr int EXIT_FOLDER_IN_USE = 75; // another capture is writing to the folder: try later

} // namespace host::app
