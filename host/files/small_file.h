// SPDX-License-Identifier: GPL-2.0-or-later
// A small text file read whole with care, as a settings file or a key script
// is: opened without blocking (a FIFO or a device of that name would wait for
// ever) and read only if it is a regular file no larger than a limit that
// suits what it holds, so an endless or huge file is refused, not swallowed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace host::files {

// Whether a missing file is an error or simply no file.
enum class Missing { IsError, IsNoFile };

// The file's bytes in text, true; or false and a reason without the name
// ("No such file or directory", "not a regular file", "larger than the
// 64 KiB a settings file may have"). With Missing::IsNoFile a file that is
// not there, or lies behind a folder this user may not enter, gives true and
// no text (nullopt).
bool readSmallFile(const std::string& path, std::size_t limitBytes, const char* what,
                   std::optional<std::string>& text, std::string& reason,
                   Missing missing = Missing::IsError);

// A limit as a reason says it: "64 KiB", "1 MiB".
std::string sizeInWords(std::size_t bytes);

} // namespace host::files
