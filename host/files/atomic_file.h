// SPDX-License-Identifier: GPL-2.0-or-later
// An output file that appears under its own name only once it is whole: it
// is written to a hidden temporary of an unguessable name in its folder and
// renamed by publish(). Until then (and if it is dropped) the temporary is
// removed, so a failed run never leaves a file that looks complete. Writes
// go through one buffer allocated up front, so writing allocates nothing.
#pragma once

#include "host/files/output_folder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace host::files {

class AtomicFile {
  public:
    static constexpr std::size_t DEFAULT_BUFFER_BYTES = 64 * 1024;

    // Creates the temporary file for name in folder; throws OutputError.
    AtomicFile(const OutputFolder& folder, const std::string& name,
               std::size_t bufferBytes = DEFAULT_BUFFER_BYTES);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(const void* data, std::size_t bytes);
    // Overwrites bytes already written (a header's sizes, once known).
    void writeAt(uint64_t offset, const void* data, std::size_t bytes);
    // Bytes written so far.
    uint64_t size() const { return size_; }

    // No more writes: writes out the buffer and puts the data on disk;
    // throws OutputError. The file stays open for reading through fd().
    void close();
    // Gives the closed file its own name; throws OutputError.
    void publish();
    // Gives the closed file the name name as well, unless something in the
    // folder has that name already: false then, and nothing changed. The
    // temporary's own name still goes when the file does. Throws OutputError.
    bool linkAs(const std::string& name);

    // The name the file gets, and the folder's path with it, as shown.
    const std::string& name() const { return name_; }
    const std::filesystem::path& path() const { return path_; }
    // The open temporary, for reading what was written.
    int fd() const { return fd_; }

  private:
    void flush();
    void writeAll(const char* data, std::size_t bytes, uint64_t offset);

    const OutputFolder& folder_;
    std::string name_;
    std::filesystem::path path_;
    std::string temporary_;
    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    uint64_t size_ = 0;
    uint64_t flushed_ = 0;
    bool closed_ = false;
    bool published_ = false;
};

} // namespace host::files
