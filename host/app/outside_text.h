// SPDX-License-Identifier: GPL-2.0-or-later
// Text from outside (arguments, file names, variables, what a library
// says) inside a message of one line: control characters are written as
// escapes, so a name holding a line end or a terminal's escape sequence
// cannot split the message or drive the terminal. Every line the program
// writes to standard error goes through tell(), which applies the rule.
#pragma once

#include <string>
#include <string_view>

namespace host::app {

std::string oneLine(std::string_view text);

// line, escaped as oneLine does, and a line end, on standard error in one write.
void tell(std::string_view line);

} // namespace host::app
