// SPDX-License-Identifier: GPL-2.0-or-later
// Read-only files by name, relative to the DOS current directory (by
// default the process's own; the host may choose another). A file can
// also be provided from memory under a name (fuzzers and tests), which then
// shadows any file of that name on disk.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class Files {
  public:
    // The folder names are looked up in; empty: the process's current folder.
    void setDirectory(std::string folder) { directory_ = std::move(folder); }
    const std::string& directory() const { return directory_; }

    int open(const char* name);
    uint64_t length(int handle);
    uint16_t read(int handle, void* buffer, uint16_t count);
    void close(int handle);
    std::size_t openCount() const { return open_.size(); }

    void provide(const std::string& name, std::vector<uint8_t> bytes) {
        memory_[name] = std::move(bytes);
    }
    void withdraw(const std::string& name) { memory_.erase(name); }

  private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    struct OpenFile {
        std::unique_ptr<std::FILE, Closer> disk;
        const std::vector<uint8_t>* memory = nullptr;
        std::size_t position = 0;
    };
    std::map<int, OpenFile> open_;
    std::map<std::string, std::vector<uint8_t>> memory_;
    std::string directory_;
    int next_ = 5; // DOS hands out 5 first: 0 to 4 are the standard devices
};

} // namespace platform
