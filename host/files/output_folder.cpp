// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/files/output_folder.h"

#include "host/files/file_kind.h"
#include "host/files/lock_holder.h"
#include "host/files/output_error.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::files {

OutputFolder::OutputFolder(const std::filesystem::path& dir, const char* action)
    : path_(dir), action_(action) {
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        throwFileError(action, dir.string(), errno);
    }
}

OutputFolder::~OutputFolder() {
    ::close(fd_);
}

bool OutputFolder::lock() {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        locked_ = true;
        return true;
    }
    if (errno != EWOULDBLOCK) {
        return false; // no locks here: the run goes on without
    }
    struct stat st {};
    const long holder = ::fstat(fd_, &st) == 0 ? flockHolder(st.st_dev, st.st_ino) : 0;
    throw FolderInUse("cannot " + action_ + " " + path_.string() + ": " +
                          (holder > 0 ? "process " + std::to_string(holder) : "another process") +
                          " is writing to it",
                      holder);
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

namespace {

// Throws OutputError "cannot <action> <shown>: ..." for what the mode says
// is not a regular file.
void refuseUnlessRegular(mode_t mode, const char* action, const std::string& shown) {
    if (!S_ISREG(mode)) {
        throw OutputError(std::string("cannot ") + action + " " + shown + ": " +
                          notARegularFile(mode));
    }
}

} // namespace

void OutputFolder::checkReplaceable(const std::string& name, const char* action,
                                    const std::string& shownAs) const {
    struct stat st {};
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        refuseUnlessRegular(st.st_mode, action, shownAs);
    }
}

int OutputFolder::createHeldTemporary(const std::string& name, std::string& temporary,
                                      const std::string& suffix) const {
    for (;;) {
        const int fd = createTemporary(name, temporary, suffix);
        struct stat held {};
        struct stat named {};
        // A cleaner may have taken it in the moment before the lock: then
        // it is gone from the folder, and another is made.
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 &&
            ::fstatat(fd_, temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
            return fd;
        }
        ::close(fd);
    }
}

void OutputFolder::rename(const std::string& from, const std::string& to) const {
    constexpr const char* ACTION = "replace";
    if (::renameat2(fd_, from.c_str(), fd_, to.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    int error = errno;
    if (error == EEXIST) {
        // Swapped rather than replaced, so what was there can be looked at
        // with no moment in which the name is missing, and put back unless
        // it was a regular file.
        if (::renameat2(fd_, from.c_str(), fd_, to.c_str(), RENAME_EXCHANGE) == 0) {
            struct stat st {};
            const bool looked = ::fstatat(fd_, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            if (looked && S_ISREG(st.st_mode)) {
                ::unlinkat(fd_, from.c_str(), 0); // the old file, under the temporary's name
                return;
            }
            ::renameat2(fd_, from.c_str(), fd_, to.c_str(), RENAME_EXCHANGE);
            refuseUnlessRegular(looked ? st.st_mode : mode_t{0}, ACTION, shown(to));
        }
        error = errno;
    }
    if (error != EINVAL && error != ENOSYS) {
        throwFileError("rename a temporary file to", shown(to), error);
    }
    // A file system that cannot swap names: looked at just before instead.
    checkReplaceable(to, ACTION, shown(to));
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
