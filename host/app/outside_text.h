// SPDX-License-Identifier: GPL-2.0-or-later
// Text from outside (arguments, file names) inside a message of one line:
// control characters are written as escapes, so a name holding a line end
// cannot split the message.
#pragma once

#include <string>
#include <string_view>

namespace host::app {

std::string oneLine(std::string_view text);

} // namespace host::app
