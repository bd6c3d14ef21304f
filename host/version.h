// SPDX-License-Identifier: GPL-2.0-or-later
// What --version prints: the program's version and the versions of the
// libraries it runs on, as loaded, where a library can tell.
#pragma once

#include <string>

namespace host {

std::string versionText();

} // namespace host
