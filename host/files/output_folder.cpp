// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/files/output_folder.h"

#include "host/files/output_error.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::files {

OutputFolder::OutputFolder(const std::filesystem::path& dir, const char* action) : path_(dir) {
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        throwFileError(action, dir.string(), errno);
    }
}

OutputFolder::~OutputFolder() {
    ::close(fd_);
}

std::string OutputFolder::randomToken() {
    uint64_t random = 0;
    if (getrandom(&random, sizeof random, 0) != sizeof random) {
        throw OutputError("cannot make a temporary name: the system gave no random bytes");
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random));
    return hex;
}

int OutputFolder::createTemporary(const std::string& name, std::string& temporary,
                                  const std::string& suffix) const {
    // A clash with a name nobody could guess is someone else's file: try
    // another, a few times.
    for (int attempt = 0; attempt < 8; ++attempt) {
        temporary = "." + name + "." + randomToken() + ".part" + suffix;
        const int fd = ::openat(fd_, temporary.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EEXIST) {
            throwFileError("create", shown(name), errno);
        }
    }
    throwFileError("create", shown(name), EEXIST);
}

void OutputFolder::rename(const std::string& from, const std::string& to) const {
    if (::renameat(fd_, from.c_str(), fd_, to.c_str()) != 0) {
        throwFileError("rename a temporary file to", shown(to), errno);
    }
}

bool OutputFolder::link(const std::string& from, const std::string& to) const {
    if (::linkat(fd_, from.c_str(), fd_, to.c_str(), 0) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    if (errno == EPERM || errno == EOPNOTSUPP) {
        // A file system without links: a rename, unless the name is taken
        // (a name made at the same moment by someone else is lost to this).
        struct stat st {};
        if (::fstatat(fd_, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            return false;
        }
        rename(from, to);
        return true;
    }
    throwFileError("create", shown(to), errno);
}

void OutputFolder::remove(const std::string& name) const {
    ::unlinkat(fd_, name.c_str(), 0);
}

void OutputFolder::sync() const {
    if (::fsync(fd_) != 0) {
        throwFileError("write", path_.string(), errno);
    }
}

} // namespace host::files
