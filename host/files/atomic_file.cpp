// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/files/atomic_file.h"

#include "host/files/output_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace host::files {

// Writes an output file under a temporary name and gives it its final name only when complete.
// write() gathers small pieces in a buffer, flush() passes them to writeAll(), and writeAt()
// patches earlier bytes. close() makes the data durable before publish() renames the file; without
// a publish() the destructor removes the temporary. Failed writes and syncs are thrown from here
// as OutputError.
void throwFileError(const char* action, const std::string& path, int errnoValue) {
    throw OutputError(std::string("cannot ") + action + " " + path + ": " +
                      std::strerror(errnoValue));
}

AtomicFile::AtomicFile(const OutputFolder& folder, const std::string& name, std::size_t bufferBytes)
    : folder_(folder), name_(name), path_(folder.path() / name), buffer_(new char[bufferBytes]),
      capacity_(bufferBytes) {
    fd_ = folder.createTemporary(name, temporary_);
}

AtomicFile::~AtomicFile() {
    ::close(fd_);
    if (!published_) {
        folder_.remove(temporary_);
    }
}

void AtomicFile::writeAll(const char* data, std::size_t bytes, uint64_t offset) {
    // pwrite may take only part of the data, so the loop carries on with the rest.
    while (bytes > 0) {
        const ssize_t n = ::pwrite(fd_, data, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A result of 0 sets no errno, so it is reported as a full disk.
            throwFileError("write", path_.string(), n < 0 ? errno : ENOSPC);
        }
        data += n;
        bytes -= static_cast<std::size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
}

void AtomicFile::flush() {
    writeAll(buffer_.get(), used_, flushed_);
    // The disk starts on what was written at once, so the fsync at the end
    // waits only for the last of it. (A hint: a failure shows at the fsync.)
    ::sync_file_range(fd_, static_cast<off_t>(flushed_), static_cast<off_t>(used_),
                      SYNC_FILE_RANGE_WRITE);
    // flushed_ is the file offset where the buffer's first byte belongs, so size_ stays flushed_ +
    // used_.
    flushed_ += used_;
    used_ = 0;
}

void AtomicFile::write(const void* data, std::size_t bytes) {
    const char* from = static_cast<const char*>(data);
    if (used_ + bytes > capacity_) {
        flush();
    }
    // A block as large as the buffer bypasses it. The buffer is empty by now, so the order of
    // bytes holds.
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
    // Flushed first, or buffered bytes for the same range would later overwrite the patch. size_
    // does not change, so the range must lie within what was written.
    flush();
    writeAll(static_cast<const char*>(data), bytes, offset);
}

void AtomicFile::close() {
    if (closed_) {
        return;
    }
    flush();
    if (::fsync(fd_) != 0) {
        throwFileError("write", path_.string(), errno);
    }
    // Set only after the fsync succeeds; the descriptor itself stays open until the destructor.
    closed_ = true;
}

void AtomicFile::publish() {
    close();
    folder_.rename(temporary_, name_);
    published_ = true;
}

// published_ stays false, so the temporary is still removed at the end unless publish() follows.
bool AtomicFile::linkAs(const std::string& name) {
    close();
    return folder_.link(temporary_, name);
}

} // namespace host::files
