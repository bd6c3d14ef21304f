// Read-only files by name, relative to the current directory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>

namespace platform {

class Files {
  public:
    int open(const char* name);
    uint32_t length(int handle);
    uint16_t read(int handle, void* buffer, uint16_t count);
    void close(int handle);
    std::size_t openCount() const { return open_.size(); }

  private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::map<int, std::unique_ptr<std::FILE, Closer>> open_;
    int next_ = 5; // DOS hands out 5 first: 0 to 4 are the standard devices
};

} // namespace platform
