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

// Another process is writing to the folder (OutputFolder::lock); holder()
// is its process ID, or 0 when the system does not say.
class FolderInUse : public OutputError {
  public:
    FolderInUse(const std::string& message, long holder) : OutputError(message), holder_(holder) {}
    long holder() const { return holder_; }

  private:
    long holder_;
};

// "cannot <action> <path>: <the system's reason for errnoValue>"
[[noreturn]] void throwFileError(const char* action, const std::string& path, int errnoValue);

} // namespace host::files
