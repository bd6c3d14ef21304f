// SPDX-License-Identifier: GPL-2.0-or-later
// Files the program reads, opened the one careful way: without blocking (a
// FIFO would wait for a writer for ever, a device may never end), read only
// when they are regular files, and never beyond a size that fits what they
// are, so /dev/zero or a runaway file cannot fill the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace host::files {

class InputFile {
  public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens path for reading if it is a regular file; false and the reason
    // ("No such file or directory", "it is a FIFO, not a regular file").
    bool open(const std::filesystem::path& path, std::string& reason);
    int fd() const { return fd_; }
    // Its length when opened.
    uint64_t size() const { return size_; }
    // Everything in it, if that is at most limitBytes (files whose length
    // the system does not know, as in /proc, are read to their end); false
    // and the reason, which names the limit.
    bool readAll(std::size_t limitBytes, std::string& text, std::string& reason);

  private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// The whole of path, a regular file of at most limitBytes; false and
// "cannot read PATH: <reason>".
bool readSmallFile(const std::filesystem::path& path, std::size_t limitBytes, std::string& text,
                   std::string& error);

// Whether a missing file is an error or simply no file.
enum class Missing { IsError, IsNoFile };

// The whole of path, a regular file of at most limitBytes: true and its
// bytes; or false and the reason, which names no path. With
// Missing::IsNoFile a name that is not there, or lies behind a folder this
// user may not enter, is no file: true and no text (nullopt).
bool readWholeFile(const std::filesystem::path& path, std::size_t limitBytes,
                   std::optional<std::string>& text, std::string& reason,
                   Missing missing = Missing::IsError);

// A size for a message: "64 KiB", "4 GiB", "100 bytes".
std::string sizeText(uint64_t bytes);

} // namespace host::files
