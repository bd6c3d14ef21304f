// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace platform {

int Files::open(const char* name) {
    OpenFile file;
    if (const auto provided = memory_.find(name); provided != memory_.end()) {
        file.memory = &provided->second;
    } else {
        const std::string path = directory_.empty() ? name : directory_ + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) {
            return -1;
        }
        file.disk.reset(f);
        struct stat info {};
        if (fstat(fileno(f), &info) != 0 || !S_ISREG(info.st_mode)) {
            return -1; // a folder of that name is no file
        }
    }
    const int handle = next_++;
    open_[handle] = std::move(file);
    return handle;
}

uint32_t Files::length(int handle) {
    const auto found = open_.find(handle);
    if (found == open_.end()) {
        return 0;
    }
    if (found->second.memory) {
        return static_cast<uint32_t>(found->second.memory->size());
    }
    struct stat info {};
    if (fstat(fileno(found->second.disk.get()), &info) != 0) {
        return 0;
    }
    return static_cast<uint32_t>(info.st_size);
}

uint16_t Files::read(int handle, void* buffer, uint16_t count) {
    const auto found = open_.find(handle);
    if (found == open_.end()) {
        return 0;
    }
    OpenFile& file = found->second;
    if (file.memory) {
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
