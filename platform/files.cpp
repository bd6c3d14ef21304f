#include "platform/files.h"

#include <sys/stat.h>

namespace platform {

int Files::open(const char* name) {
    std::FILE* f = std::fopen(name, "rb");
    if (f == nullptr) {
        return -1;
    }
    struct stat info {};
    if (fstat(fileno(f), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(f); // a folder of that name is no file
        return -1;
    }
    const int handle = next_++;
    open_[handle].reset(f);
    return handle;
}

uint32_t Files::length(int handle) {
    const auto found = open_.find(handle);
    if (found == open_.end()) {
        return 0;
    }
    struct stat info {};
    if (fstat(fileno(found->second.get()), &info) != 0) {
        return 0;
    }
    return static_cast<uint32_t>(info.st_size);
}

uint16_t Files::read(int handle, void* buffer, uint16_t count) {
    const auto found = open_.find(handle);
    if (found == open_.end()) {
        return 0;
    }
    return static_cast<uint16_t>(std::fread(buffer, 1, count, found->second.get()));
}

void Files::close(int handle) {
    open_.erase(handle);
}

} // namespace platform
