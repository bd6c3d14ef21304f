// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/files/input_file.h"

#include "host/files/file_kind.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::files {

InputFile::~InputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool InputFile::open(const std::filesystem::path& path, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = notARegularFile(st.st_mode);
        ::close(fd);
        errno = 0; // there, but not a file to read: no failure of the system's
        return false;
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
}

bool InputFile::readAll(std::size_t limitBytes, std::string& text, std::string& reason) {
    const std::string tooLarge = "it is larger than " + sizeText(limitBytes);
    if (size_ > limitBytes) {
        reason = tooLarge;
        return false;
    }
    text.clear();
    // One byte past the limit tells a file that grew, or whose length the
    // system does not know, from one that fits.
    std::string buffer(64 * 1024, '\0');
    for (uint64_t at = 0;;) {
        const ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            reason = std::strerror(errno);
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (text.size() + static_cast<std::size_t>(n) > limitBytes) {
            reason = tooLarge;
            return false;
        }
        text.append(buffer.data(), static_cast<std::size_t>(n));
        at += static_cast<uint64_t>(n);
    }
}

bool readSmallFile(const std::filesystem::path& path, std::size_t limitBytes, std::string& text,
                   std::string& error) {
    InputFile file;
    std::string reason;
    if (!file.open(path, reason) || !file.readAll(limitBytes, text, reason)) {
        error = "cannot read " + path.string() + ": " + reason;
        return false;
    }
    return true;
}

bool readWholeFile(const std::filesystem::path& path, std::size_t limitBytes,
                   std::optional<std::string>& text, std::string& reason, Missing missing) {
    text.reset();
    InputFile file;
    if (!file.open(path, reason)) {
        const int failed = errno;
        struct stat there {};
        // Not there, or behind a folder this user may not enter: no file of
        // theirs to read. A file that is there and refuses them is an error.
        return missing == Missing::IsNoFile &&
               (failed == ENOENT || failed == ENOTDIR ||
                (failed == EACCES && ::stat(path.c_str(), &there) != 0));
    }
    std::string bytes;
    if (!file.readAll(limitBytes, bytes, reason)) {
        return false;
    }
    text = std::move(bytes);
    return true;
}

std::string sizeText(uint64_t bytes) {
    constexpr const char* UNITS[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024 || bytes % 1024 != 0) {
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    }
    int unit = 0;
    bytes /= 1024;
    while (unit < 3 && bytes >= 1024 && bytes % 1024 == 0) {
        bytes /= 1024;
        ++unit;
    }
    return std::to_string(bytes) + " " + UNITS[unit];
}

} // namespace host::files
