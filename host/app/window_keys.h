// SPDX-License-Identifier: GPL-2.0-or-later
// The keys of the live window as a viewer reads them: the show's own and
// the ones the window keeps. One list for --help and wherever else the keys
// are told.
#pragma once

#include <string>

namespace host::app {

// "Keys in the window:" and a line a key, laid out as --help's options.
std::string windowKeysText();

} // namespace host::app
