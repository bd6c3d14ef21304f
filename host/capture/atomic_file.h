// SPDX-License-Identifier: GPL-2.0-or-later
// An output file that appears under its own name only once it is whole: it
// is written to a hidden temporary name beside it and renamed by publish().
// Until then (and if it is dropped) the temporary is removed, so a failed
// run never leaves a file that looks complete. Writes go through one buffer
// allocated up front, so writing allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

class AtomicFile {
  public:
    static constexpr std::size_t DEFAULT_BUFFER_BYTES = 64 * 1024;

    // Creates the temporary file for dir/name; throws CaptureError.
    AtomicFile(const std::filesystem::path& dir, const std::string& name,
               std::size_t bufferBytes = DEFAULT_BUFFER_BYTES);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(const void* data, std::size_t bytes);
    // Overwrites bytes already written (a header's sizes, once known).
    void writeAt(uint64_t offset, const void* data, std::size_t bytes);
    // Bytes written so far.
    uint64_t size() const { return size_; }

    // Writes out the buffer and closes the file; throws CaptureError.
    void close();
    // Gives the closed file its own name; throws CaptureError.
    void publish();

    const std::filesystem::path& path() const { return path_; }

  private:
    void flush();
    void writeAll(const char* data, std::size_t bytes, uint64_t offset);

    std::filesystem::path path_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    uint64_t size_ = 0;
    uint64_t flushed_ = 0;
    bool published_ = false;
};
