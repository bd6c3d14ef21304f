// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/atomic_file.h"

#include "host/capture/capture_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// Gathers output in a buffer, writes it to the temporary at explicit offsets and renames that on
// publish. flushed_ is the file offset where the buffer's first byte will go, and used_ counts the
// bytes waiting. Failures become a CaptureError naming the final path, not the temporary.
void throwFileError(const char* action, const std::string& path, int errnoValue) {
    throw CaptureError(std::string("cannot ") + action + " " + path + ": " +
                       std::strerror(errnoValue));
}

AtomicFile::AtomicFile(const std::filesystem::path& dir, const std::string& name,
                       std::size_t bufferBytes)
    : path_(dir / name),
      // The process id keeps two captures into one folder from sharing a
      // temporary, and a killed run's leftover from blocking the next.
      temporary_(dir / ("." + name + "." + std::to_string(getpid()) + ".part")),
      buffer_(new char[bufferBytes]), capacity_(bufferBytes) {
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        throwFileError("create", path_.string(), errno);
    }
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!published_) {
        ::unlink(temporary_.c_str());
    }
}

void AtomicFile::writeAll(const char* data, std::size_t bytes, uint64_t offset) {
    while (bytes > 0) {
        const ssize_t n = ::pwrite(fd_, data, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A short write is no failure: the loop goes on with the rest. A write of 0 bytes would
        // repeat for ever, so it is reported as a full disk.
        if (n <= 0) {
            throwFileError("write", path_.string(), n < 0 ? errno : ENOSPC);
        }
        data += n;
        bytes -= static_cast<std::size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
}

void AtomicFile::flush() {
    writeAll(buffer_.get(), used_, flushed_);
    flushed_ += used_;
    used_ = 0;
}

void AtomicFile::write(const void* data, std::size_t bytes) {
    const char* from = static_cast<const char*>(data);
    // With a capacity of 100 and 80 used, 30 more bytes flush the 80 and are buffered; 250 more
    // flush the 80 and go straight to the file.
    if (used_ + bytes > capacity_) {
        flush();
    }
    if (bytes >= capacity_) {
        writeAll(from, bytes, flushed_);
        flushed_ += bytes;
    } else {
        std::memcpy(buffer_.get() + used_, from, bytes);
        used_ += bytes;
    }
    size_ += bytes;
}

void AtomicFile::writeAt(uint64_t offset, const void* data, std::size_t bytes) {
    // The bytes to overwrite may still be buffered, and a later flush would undo the change.
    // flushed_ and size_ stay put, so appending goes on at the end.
    flush();
    writeAll(static_cast<const char*>(data), bytes, offset);
}

void AtomicFile::close() {
    if (fd_ < 0) {
        return;
    }
    flush();
    const int fd = fd_;
    // Cleared first, so the destructor does not close the number again if this close fails.
    fd_ = -1;
    if (::close(fd) != 0) {
        throwFileError("write", path_.string(), errno);
    }
}

void AtomicFile::publish() {
    close();
    // If this fails, published_ stays false and the destructor removes the temporary.
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        throwFileError("rename a temporary file to", path_.string(), errno);
    }
    published_ = true;
}
