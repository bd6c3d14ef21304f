// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/files/small_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::files {

namespace {

// Reads a whole file into memory under a size limit, through a descriptor that its wrapper closes
// on every return. Kind and size are asked of the open descriptor, not the path, so they describe
// the very file that is then read. The text is set only after the last read, so it stays nullopt
// on every failure.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

} // namespace

// Takes a larger unit only when it divides evenly, so nothing is rounded: 65536 is "64 KiB", 1536
// stays "1536 bytes".
std::string sizeInWords(std::size_t bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) {
        return std::to_string(bytes / (1024 * 1024)) + " MiB";
    }
    if (bytes >= 1024 && bytes % 1024 == 0) {
        return std::to_string(bytes / 1024) + " KiB";
    }
    return std::to_string(bytes) + " bytes";
}

bool readSmallFile(const std::string& path, std::size_t limitBytes, const char* what,
                   std::optional<std::string>& text, std::string& reason, Missing missing) {
    text.reset();
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        // Kept because the stat below may overwrite errno before the reason is made from it.
        const int failed = errno;
        struct stat there {};
        // Not there, or behind a folder this user may not enter: no file of
        // theirs to read. A file that is there and refuses them is an error.
        if (missing == Missing::IsNoFile &&
            (failed == ENOENT || failed == ENOTDIR ||
             (failed == EACCES && ::stat(path.c_str(), &there) != 0))) {
            // The text stays nullopt here, which tells a missing file from an empty one.
            return true;
        }
        errno = failed;
        reason = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd.get(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file";
        return false;
    }
    const std::string tooLarge =
        std::string("larger than the ") + sizeInWords(limitBytes) + " " + what + " may have";
    // Only an early refusal: a file that reports length 0 but has content passes, and the loop
    // below decides.
    if (static_cast<uintmax_t>(info.st_size) > limitBytes) {
        reason = tooLarge;
        return false;
    }
    // Read to the end, never past the limit: the file may grow meanwhile.
    std::string bytes(limitBytes + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            reason = std::strerror(errno);
            return false;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    // The buffer has one byte to spare, so with a limit of 4 a fifth byte makes got 5 and gives
    // the excess away.
    if (got > limitBytes) {
        reason = tooLarge;
        return false;
    }
    bytes.resize(got);
    text = std::move(bytes);
    return true;
}

} // namespace host::files
