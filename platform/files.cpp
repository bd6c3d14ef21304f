// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Serves reads through integer handles that index open_, each entry backed by a provided byte
// vector or a stdio stream. Opening looks in memory_ first, then on disk, and handles count up
// without reuse after a close. A provided file is referenced, not copied, so its entry in memory_
// must stay in place while a handle to it is open. An unknown handle gives 0 from length and read,
// and closing one does nothing.
int Files::open(const char* name) {
    OpenFile file;
    if (const auto provided = memory_.find(name); provided != memory_.end()) {
        file.memory = &provided->second;
    } else {
        const std::string path = directory_.empty() ? name : directory_ + "/" + name;
        // Without blocking: a FIFO or a device of that name would wait for
        // a writer forever. Only a regular file is a file here.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            return -1;
        }
        struct stat info {};
        std::FILE* f = nullptr;
        // fdopen comes last, so on any failure here no stream owns fd and it must be closed by
        // hand. Once it succeeds, closing the stream through Closer closes fd too.
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
            (f = ::fdopen(fd, "rb")) == nullptr) {
            ::close(fd);
            return -1;
        }
        file.disk.reset(f);
    }
    const int handle = next_++;
    open_[handle] = std::move(file);
    return handle;
}

uint64_t Files::length(int handle) {
    const auto found = open_.find(handle);
    if (found == open_.end()) {
        return 0;
    }
    if (found->second.memory) {
        return found->second.memory->size();
    }
    struct stat info {};
    if (fstat(fileno(found->second.disk.get()), &info) != 0) {
        return 0;
    }
    return static_cast<uint64_t>(info.st_size);
}

uint16_t Files::read(int handle, void* buffer, uint16_t count) {
    const auto found = open_.find(handle);
    if (found == open_.end()) {
        return 0;
    }
    OpenFile& file = found->second;
    if (file.memory) {
        // Clamps to what is left: 10 bytes at position 8 with count 4 give n = 2, and 0 at the
        // end. n never exceeds count, so the cast back to 16 bits loses nothing.
        const std::size_t n = std::min<std::size_t>(count, file.memory->size() - file.position);
        if (n > 0) { // an empty file's data() may be null
            std::memcpy(buffer, file.memory->data() + file.position, n);
        }
        file.position += n;
        return static_cast<uint16_t>(n);
    }
    return static_cast<uint16_t>(std::fread(buffer, 1, count, file.disk.get()));
}

void Files::close(int handle) {
    open_.erase(handle);
}

} // namespace platform
