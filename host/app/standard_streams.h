// SPDX-License-Identifier: GPL-2.0-or-later
// Descriptors 0 to 2 as a program expects them. Started with one of them
// closed, the first file opened would take its number, and the messages
// meant for standard output or error would be written into that file.
#pragma once

namespace host::app {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed.
void openClosedStandardStreams();

} // namespace host::app
