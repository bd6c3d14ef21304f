// SPDX-License-Identifier: GPL-2.0-or-later
// Why output could not be made: a file that could not be written, an
// encoder that failed. The message is ready to show the user as it stands.
#pragma once

#include <stdexcept>
#include <string>

namespace host::files {

class OutputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "cannot <action> <path>: <the system's reason for errnoValue>"
[[noreturn]] void throwFileError(const char* action, const std::string& path, int errnoValue);

} // namespace host::files
